// What every room table or seat shares: the chair, who sits there, and the reserved / seated flags.
#pragma once
#include "host/component.h"
#include "host/handles.h"

namespace tt {

template <class Self, class Customer>
class RoomSeat : public ComponentT<Self> {
 public:
  ObjectRef chairTransform;
  Ref<Customer> _Customer;
  bool isFull = false;
  bool isCustomerSit = false;

  // The seat is free again once its customer gets up.
  void release() {
    isFull = false;
    isCustomerSit = false;
    _Customer.reset();
  }
};

}  // namespace tt
