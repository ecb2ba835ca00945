// The host's command registry, assembled from every module's commands.
#pragma once

#include <memory>
#include <string>

#include "lib/meeting_sources.h"
#include "registry/registry.h"
#include "secrets/secret_store.h"

namespace quenvar {

// The desktop's keyring, else the private file in the app's data folder.
std::shared_ptr<secrets::SecretStore> default_secret_store();

// What the commands share with the rest of the app.
struct RegistryParts {
  // The access token of the sidecar this process started (empty: none).
  std::string sidecar_token;
  // The secret that sidecar proves itself with to the pages (empty: none).
  std::string sidecar_proof_key;
  // The sound sources the meeting commands add, which the app's exit paths close.
  std::shared_ptr<MeetingSources> meeting_sources = std::make_shared<MeetingSources>();
  // Where the user's API keys and tokens are kept: one store per process.
  std::shared_ptr<secrets::SecretStore> secrets = default_secret_store();
};

// Every host command the pages and `quenvar call` may run.
Registry build_registry(const RegistryParts& parts = {});

}  // namespace quenvar
