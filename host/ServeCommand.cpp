/*
 * Registers the subcommand that shares a folder over local HTTP and holds the process until a stop
 * signal. Parsing only fills a shared ServeArgs and stores a closure in the caller's runner; the
 * server starts when that closure is called. RunServe then blocks the signals, starts the server,
 * waits and stops it, in that order.
 */
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <memory>

#include "host/Commands.h"
#include "host/tools/ContentServer.h"

namespace host {

namespace {

constexpr const char* kServeHelp = R"(
Serves the files of DIR on http://127.0.0.1:PORT/ until Ctrl-C (SIGINT) or SIGTERM, for
example a server folder written by `tolva pack --server-out DIR`: a client whose content
server address is http://127.0.0.1:PORT/ reads version.txt, then v<V>/res_map.txt and the files.
Only regular files inside DIR are served, never dot-files or the report log. The body of
every POST (an error report, up to 8 MB; 413 past that) is appended with a line feed to
DIR/reports.log; when that would pass 64 MB, the log first becomes DIR/reports.log.1
(replacing an older one). Prints "Serving DIR on http://127.0.0.1:PORT/" once it listens.

Example:
  tolva serve www --port 8000
)";

struct ServeArgs {
  std::string dir;
  int port = 0;
};

int RunServe(const ServeArgs& args) {
  // Blocked before the server threads exist, so they inherit the mask and the
  // signals wait for sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ContentServer server(args.dir);
  if (!server.Start(args.port)) {
    std::cerr << "tolva serve: " << server.error() << "\n";
    return 1;
  }
  // endl flushes, so a script reading this through a pipe sees the line while the process waits.
  std::cout << "Serving " << args.dir << " on " << server.url() << std::endl;
  int signal = 0;
  // A Ctrl-C that came during Start is still pending, so sigwait returns at once and the server
  // stops in the normal way.
  sigwait(&stopSignals, &signal);
  server.Stop();
  std::cout << "Stopped" << std::endl;
  return 0;
}

}  // namespace

void AddServeCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  // Shared by the option bindings and the stored closure, since both are used after this function
  // has returned.
  auto args = std::make_shared<ServeArgs>();
  auto* cmd = app.add_subcommand("serve", "Serve a folder over HTTP on 127.0.0.1 (a local content server)");
  cmd->footer(kServeHelp);
  cmd->add_option("DIR", args->dir, "The folder to serve")->required()->type_name("DIR");
  cmd->add_option("--port", args->port, "The port; 0 or none picks a free one")
      ->check(CLI::Range(0, 65535))
      ->type_name("PORT");
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner, args] { runner = [args] { return RunServe(*args); }; });
}

}  // namespace host
