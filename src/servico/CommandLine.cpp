/*
 * Turns the service's arguments into a CommandLine, stopping at the first wrong one, and supplies
 * the usage text.
 */
#include "servico/CommandLine.h"

#include "rtl/EscapeControlChars.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // Checking error in the condition ends the loop at the first mistake, so later arguments are
  // never examined.
  for (size_t i = 0; i < args.size() && cl.error.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--once") {
      cl.once = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--home") {
      // The next argument is taken as the folder whatever it holds, even --once; --home given last
      // or followed by "" is an error.
      if (i + 1 < args.size() && !args[i + 1].empty())
        cl.home = args[++i];
      else
        cl.error = "--home needs a folder";
    } else if (a.starts_with("--home=") && a.size() > 7) {
      cl.home = a.substr(7);
    } else {
      // Control characters in the echoed argument are escaped before reaching the error text.
      cl.error = "unknown argument: " + rtl::EscapeControlChars(a);
    }
  }
  return cl;
}

std::string UsageText() {
  return "Usage: jovsync [--once] [--home DIR] [--help]\n"
         "  Runs the integration service in the foreground until SIGTERM or SIGINT;\n"
         "  SIGUSR1 pauses it, SIGUSR2 continues it.\n"
         "  --once      run one cycle now and exit: 0 when it ended without problems,\n"
         "              1 when the pass ended with problems or another pass was running\n"
         "  --home DIR  use DIR as the program's folder (JovECommerce.INI, Log/),\n"
         "              and the folder above it for Jov.INI\n"
         "  --help      show this text\n";
}
