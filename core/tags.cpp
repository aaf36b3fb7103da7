/*
 * Gathers the tag constants of core/tags.h into one list of strings, built on the first call and
 * shared by reference with each later caller.
 */
#include "core/tags.h"

namespace tt::tags {

// The list is written out by hand and nothing ties it to the constants in the header. A tag added
// there must be added here as well, or a check against this list will reject it.
const std::vector<std::string>& all() {
  // The strings hold the constants' values, not their identifiers, so CubeMinus90 goes in as
  // "Cube-90". Being local to the function, the list is also ready for a caller that runs during
  // static initialisation.
  static const std::vector<std::string> names = {Untagged,
                                                 Money,
                                                 Simplelab_buypoint,
                                                 Simplelab_buypoint2,
                                                 Simplelab_buypoints3,
                                                 NewWorld_buypoint,
                                                 BuyPoint,
                                                 Playerposatbusstop,
                                                 Playerbusstop2,
                                                 Playerbusstop3,
                                                 Table_holder,
                                                 Counter,
                                                 Customer_back,
                                                 Busstoppos,
                                                 Vehicle,
                                                 ExitPoint,
                                                 Destination,
                                                 Backdestination,
                                                 Exit,
                                                 Player,
                                                 Table,
                                                 Food,
                                                 CarGame,
                                                 DancingGame,
                                                 HitGame,
                                                 TableGame,
                                                 CubeMinus90,
                                                 Cube90,
                                                 Cube0,
                                                 HeadPhone,
                                                 Staged_buypoint,
                                                 Disscusion_buypoint,
                                                 MainCamera};
  // Callers may keep this reference, since the list is never rebuilt or changed.
  return names;
}

}  // namespace tt::tags
