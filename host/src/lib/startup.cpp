#include "lib/startup.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/log.h"
#include "config/app_config.h"
#include "config/content_policy.h"
#include "config/private_data.h"
#include "config/user_config.h"
#include "lib/app_ending.h"
#include "lib/asked_text.h"
#include "lib/cli.h"
#include "lib/command_table.h"
#include "lib/instance_request.h"
#include "lib/overlay_summon.h"
#include "lib/page_settings.h"
#include "lib/sidecar/launch.h"
#include "lib/sidecar/node_check.h"
#include "lib/sidecar/status.h"
#include "lib/sidecar/supervisor.h"
#include "lib/single_instance.h"
#include "platform/desktop.h"
#include "platform/framework_commands.h"
#include "window/placement.h"

namespace quenvar {

namespace {

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

// The sidecar named by QUENVAR_HOST_SOURCE_DIR, else the one installed beside
// this executable, else the one of the source tree this was built from.
SidecarLocation sidecar_location() {
  if (!config::host_source_dir_from_environment()) {
    if (auto installed = config::installed_sidecar_dir()) return {*installed, /*prebuilt=*/true};
  }
  return {sidecar_dir(config::host_source_dir())};
}

std::string dev_server() {
  auto dev = env_value("QUENVAR_DEV");
  if (!dev || *dev == "0") return "";
  return *dev == "1" ? "http://127.0.0.1:1420" : *dev;
}

std::string global_shortcut() {
  return env_value("QUENVAR_GLOBAL_SHORTCUT").value_or(kDefaultGlobalShortcut);
}

void bind_global_shortcut(platform::DesktopApp& desktop) {
  const std::string accelerator = global_shortcut();
  auto bound = desktop.bind_global_shortcut(
      accelerator, [&desktop] { summon_overlay(desktop, Summon::kToggle); });
  if (bound) {
    log_info("[shortcut] " + accelerator + " brings the overlay forward");
  } else {
    log_error("[shortcut] No global shortcut: " + bound.error() +
              ". Choose another with \"globalShortcut\" in " + config::user_config_path().string() +
              " or QUENVAR_GLOBAL_SHORTCUT.");
  }
}

// Earlier versions left the keys in folders any local user could read. Once
// the data folder is closed, nothing below it can be reached: the walk runs
// only for such an install, not on every start.
void close_data_folder_left_open() {
  if (const auto data = config::app_data_dir(); config::open_to_others(data)) {
    if (auto closed = config::make_private(data); !closed) log_error("[data] " + closed.error());
  }
}

// Only requests carrying this reach the sidecar we start: our own pages get
// it from a command, any other local process does not have it.
std::string sidecar_token_for_this_run() {
  auto token = new_sidecar_token();
  if (!token) log_error("[sidecar] " + token.error() + "; starting it without a token");
  return token.value_or("");
}

// Our pages check with it that the sidecar on the port is the one we started
// before they send it a key; without it they cannot tell and send nothing.
std::string sidecar_proof_key_for_this_run() {
  auto key = new_sidecar_proof_key();
  if (!key) log_error("[sidecar] " + key.error() + "; the pages cannot check the sidecar");
  return key.value_or("");
}

Result<std::unique_ptr<platform::DesktopApp>> create_desktop(int& argc, char**& argv,
                                                             const platform::AppConfig& config) {
  return platform::DesktopApp::create(argc, argv,
                                      {.config = config,
                                       .data_dir = config::app_data_dir(),
                                       .dev_server = dev_server(),
                                       .automation = has_flag(argc, argv, "--automation"),
                                       .content_security_policy = config::content_security_policy(
                                           config::configured_connect_origins(), kSidecarPort,
                                           config::configured_script_origins())});
}

std::string handed_over(const InstanceRequest& request) {
  switch (request.kind) {
    case InstanceRequest::Kind::kToggle:
      return "toggled its overlay";
    case InstanceRequest::Kind::kAsk:
      return "put the question in its question box";
    case InstanceRequest::Kind::kActivate:
      break;
  }
  return "brought its overlay forward";
}

// `quenvar toggle` or `quenvar ask TEXT...` (after any "--" options of the
// app's own, such as --automation): the request for the running instance, or
// the usage error; anything else asks it to come forward. Several words after
// "ask" are one question, so that the text needs no quotes.
Result<InstanceRequest> start_request(int argc, char** argv) {
  int at = 1;
  while (at < argc && std::string_view(argv[at]).starts_with("--")) ++at;
  const std::string_view command = at < argc ? argv[at] : "";
  if (command == "toggle") {
    if (at + 1 < argc) return fail("usage: quenvar toggle");
    return InstanceRequest{.kind = InstanceRequest::Kind::kToggle};
  }
  if (command != "ask") return InstanceRequest{};
  std::string text;
  for (int i = at + 1; i < argc; ++i) {
    if (!text.empty()) text += ' ';
    text += argv[i];
  }
  if (text.empty()) return fail("usage: quenvar ask TEXT");
  if (text.size() > kMaxAskedTextBytes) {
    return fail("the question is too long: at most " + std::to_string(kMaxAskedTextBytes) +
                " bytes");
  }
  return InstanceRequest{.kind = InstanceRequest::Kind::kAsk, .text = std::move(text)};
}

int run_desktop(int argc, char** argv, const InstanceRequest& request) {
  // A later start hands its request to the running instance and ends here.
  auto instance = claim_single_instance(instance_addresses(), request);
  if (!instance) {
    log_error("[instance] " + instance.error() + "; starting anyway");
  } else if (std::holds_alternative<AlreadyRunning>(*instance)) {
    log_info("[instance] Quenvar is already running; " + handed_over(request) + ".");
    return 0;
  }
  // No instance ran: this one starts with its overlay shown, and the page
  // takes the asked text once it loads.
  AskedText asked;
  if (request.kind == InstanceRequest::Kind::kAsk) asked.put(request.text);
  close_data_folder_left_open();
  const platform::AppConfig& config = config::app_config();
  const std::string sidecar_token = sidecar_token_for_this_run();
  const std::string sidecar_proof_key = sidecar_proof_key_for_this_run();
  auto meeting_sources = std::make_shared<MeetingSources>();
  Registry host_commands = build_registry({.sidecar_token = sidecar_token,
                                           .sidecar_proof_key = sidecar_proof_key,
                                           .meeting_sources = meeting_sources});

  auto app = create_desktop(argc, argv, config);
  if (!app) {
    log_error("error while running quenvar application: " + app.error());
    return 1;
  }
  platform::DesktopApp& desktop = **app;
  SidecarStatusBoard sidecar_status([&desktop](const SidecarStatus& status) {
    desktop.deliver_event("main", "sidecar-status", status_json(status));
  });
  for (Command command : {sidecar_status_command(sidecar_status), asked_text_command(asked)}) {
    if (auto added = host_commands.add(std::move(command)); !added) log_error(added.error());
  }
  Registry framework = platform::framework_commands((*app)->events(), config);
  platform::Dispatcher dispatcher(**app, host_commands, framework, config);
  (*app)->set_dispatcher(&dispatcher);

  SidecarSlot sidecar;
  const AppHoldings holdings{.sidecar = sidecar, .meeting_sources = *meeting_sources};
  const std::string node = node_program();
  SidecarSupervisor supervisor({.location = sidecar_location(),
                                .node = node,
                                .token = sidecar_token,
                                .proof_key = sidecar_proof_key,
                                .node_problem = [node] { return check_node(node); }},
                               sidecar, sidecar_status);
  // Declared after the app, so it stops serving before the app goes.
  std::unique_ptr<InstanceListener> listener;
  if (instance) {
    listener = std::move(std::get<std::unique_ptr<InstanceListener>>(*instance));
    listener->serve([&desktop, &asked](const InstanceRequest& request) {
      answer_instance_request(desktop, request, asked);
    });
  }
  auto ran = desktop.run({
      .setup = [&]() -> Result<> {
        if (auto placed = window::setup_main_window(desktop); !placed) {
          return fail("Failed to setup main window: " + placed.error());
        }
        bind_global_shortcut(desktop);
        supervisor.start();
        return {};
      },
      .close_requested =
          [&](std::string_view label) { return handle_close_request(label, holdings); },
      .end_requested =
          [&](int signal) {
            log_info(std::string("[app] Ending on SIG") + sigabbrev_np(signal));
            end_app(holdings, 0);
          },
  });
  // The loop ended some other way: the sources go before the app whose
  // windows they report to.
  if (auto closed = meeting_sources->close(); !closed) log_error("[meeting] " + closed.error());
  if (!ran) {
    log_error("error while running quenvar application: setup failed: " + ran.error());
    return 1;
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "call") == 0) {
    return run_cli_call_on_process_streams(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc >= 2 && std::strcmp(argv[1], "build-sidecar") == 0) {
    SidecarLocation location = sidecar_location();
    if (location.prebuilt) return 0;  // installed built; never rebuilt
    auto built = ensure_sidecar_built(location.dir);
    if (!built) log_error(built.error());
    return built ? 0 : 1;
  }
  auto request = start_request(argc, argv);
  if (!request) {
    log_error(request.error());
    return 2;
  }
  return run_desktop(argc, argv, *request);
}

}  // namespace quenvar
