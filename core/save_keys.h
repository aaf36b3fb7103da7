// Every key the game saves under, defined once. The words and the way numbers join them are the
// saved format: changing one loses every player's progress.
#pragma once
#include <cstdint>
#include <string>

#include "host/store.h"

namespace tt {

// The wallet.
inline constexpr const char* kWalletKey = "totaldollar";

// A buy point's serial number joined to a word, number first ("7Unlocked").
inline std::string unlockedKey(int32_t sr_number) { return numberKey(sr_number, "Unlocked"); }
inline std::string purchaseAmountKey(int32_t sr_number) { return numberKey(sr_number, "PurchaseAmount"); }
inline std::string spendAmountKey(int32_t sr_number) { return numberKey(sr_number, "Spendamount"); }
// What an unlocked flag holds; only its presence is ever tested.
inline constexpr const char* kUnlockedValue = "True";

// A staged buy point's or bus stop's stage counter: the word first ("Currentobject3").
inline std::string stageCounterKey(int32_t unlockobject) { return prefixKey("Currentobject", unlockobject); }

}  // namespace tt
