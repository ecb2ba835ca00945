// The names the keyring's items carry, which the user sees in Seahorse or
// KWalletManager and must recognise to keep or delete them.
#pragma once

#include <string>

#include "secrets/secret_key.h"

namespace quenvar::secrets {

// "Quenvar: OpenAI API key" for the secrets the app knows by name; for
// others a label built from the kind and id, e.g. "Quenvar: API key (my-llm)".
std::string secret_label(const SecretKey& key);

}  // namespace quenvar::secrets
