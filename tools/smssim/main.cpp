// smssim: a management server on loopback for trying the client by hand,
// relaying the streams of devices reached through the core.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "sim_config.h"
#include "sim_server.h"

namespace {

// Printed whole for --help or -h, and after every usage error.
const char* const kUsage =
    "usage: smssim [options]\n"
    "\n"
    "A management server on loopback: logs users in, answers heartbeats,\n"
    "database requests and record searches, records pan-tilt-zoom commands,\n"
    "relays live streams and playbacks of devices, and prints one line per\n"
    "frame it receives. Stops on Ctrl-C.\n"
    "\n"
    "Streams: a live request (fcode 3 by device, 4 by channel id) opens the\n"
    "device channel through libdevcore and its plug-ins (\"file\" channels,\n"
    "simulated Hikvision recorders from OV_HIKSIM_FILE, ...) once for all its\n"
    "clients and sends every frame as the device gives it: \"d\" the bytes,\n"
    "\"pts\" the time, \"t\" the frame kind (1 H.264, 4 vendor block, 5 vendor\n"
    "header), \"st\" the stream type (0 H.264, 1 Hikvision). \"streammode\" bit 0\n"
    "asks for the sub stream, bit 1 for the device's own stream instead of\n"
    "H.264 frames (0/1: H.264 main/sub, 2/3: own stream main/sub). A client\n"
    "that falls behind by more than its queue loses frames up to the next key\n"
    "frame. A playback request (12, 13) streams the\n"
    "device's playback of the range, or the channel's \"playbackFile\", as\n"
    "fast as the client takes it. Refused streams answer -1 (see the log).\n"
    "\n"
    "Stream faults while running (signals to the process):\n"
    "  SIGUSR1  close every stream connection\n"
    "  SIGUSR2  stall every stream connection (write nothing) for --stall-ms\n"
    "  SIGHUP   restart: close everything, listen again on the same port\n"
    "           (after --restart-pause)\n"
    "\n"
    "options (applied after --config, in this order):\n"
    "  --config FILE         JSON configuration (comments allowed), see below\n"
    "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
    "  --port N              port (default 0: a free one; the port is printed)\n"
    "  --user NAME:PASSWORD  a user; repeatable; replaces admin:12345\n"
    "  --refuse-login CODE   refuse every login with this retcode\n"
    "  --bad-login-code CODE retcode for a wrong user or password (default 1)\n"
    "  --no-heartbeat        do not answer heartbeats\n"
    "  --db-port TEXT        \"dbport\" of the database answer (default 1433)\n"
    "  --record ST,ET,SIZE   a recording for record searches; repeatable;\n"
    "                        times as \"2026-01-02 03:04:05\"\n"
    "  --delay FCODE:MS      answer this function code after MS ms (-1: never)\n"
    "  --retcode FCODE:CODE  answer this function code with this retcode\n"
    "  --channel ID=TYPE,ADDR,USER,PASSWORD,CHAN\n"
    "                        a channel id for fcodes 4 and 13; repeatable;\n"
    "                        for type \"file\" CHAN is the media file\n"
    "  --playback-file ID=FILE  what a playback of channel ID sends (as\n"
    "                        stream type 1) instead of the device's playback\n"
    "  --queue-frames N      live frames a client may have waiting (default 256)\n"
    "  --queue-bytes N       and their bytes (default 8388608)\n"
    "  --drop-after N        close each stream connection after N frames\n"
    "  --stall-after N       stall each stream connection after N frames\n"
    "  --stall-ms MS         how long a stall lasts (default 20000)\n"
    "  --restart-pause MS    how long a restart leaves the port closed, as a\n"
    "                        server coming back takes (default 0)\n"
    "  --quiet               print only the listening line\n"
    "\n"
    "JSON configuration:\n"
    "  {\"bind\": \"127.0.0.1\", \"port\": 6888,\n"
    "   \"users\": [{\"username\": \"admin\", \"password\": \"12345\"}],\n"
    "   \"refuseLogin\": 0, \"badLoginCode\": 1, \"heartbeat\": true,\n"
    "   \"db\": {\"dbaddr\": \"10.0.0.5\", \"dbport\": \"1433\", \"dbname\": \"ov\",\n"
    "          \"dbusername\": \"sa\", \"dbpassword\": \"secret\"},\n"
    "   \"records\": [{\"st\": \"2026-01-02 03:04:05\", \"et\": \"2026-01-02 04:04:05\",\n"
    "                \"size\": 1048576}],\n"
    "   \"answers\": {\"9\": {\"delayMs\": 1000, \"retcode\": 3,\n"
    "                       \"retcodeFault\": \"none|missing|wrongType\"}}}\n";

// A separate type so that main prints the usage text and exits with 2 for it, while any other
// exception exits with 1 and no usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text must be a base-10 number: "12x" fails because end stops at 'x', and an
// out-of-range value fails through errno. The empty check is needed because strtoll leaves end at
// the terminator for "". strtoll also skips leading whitespace and accepts a sign, so " 5" and
// "-3" pass here.
long long numberOf(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) {
        throw UsageError(what + " wants a number, not \"" + text + "\"");
    }
    return n;
}

// "A:B" split at the first ':'.
std::pair<std::string, std::string> pairOf(const std::string& text, char sep, const std::string& what) {
    // Split at the first separator only: "admin:a:b" gives "admin" and "a:b". Either part may be
    // empty.
    const std::size_t at = text.find(sep);
    if (at == std::string::npos) {
        throw UsageError(what + " wants two parts separated by '" + std::string(1, sep) + "'");
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

// Works in two passes. The first loads every --config in the order given, each one passed the
// configuration built so far. The second applies the other options in command-line order, so a
// later option overrides an earlier one.
smssim::SimConfig configFrom(int argc, char** argv, bool* quiet) {
    std::vector<std::string> args(argv + 1, argv + argc);
    smssim::SimConfig config;
    // the configuration file first, whatever its place on the line
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size()) {
                throw UsageError("--config needs a value");
            }
            config = smssim::loadSimConfig(args[i + 1], config);
        }
    }
    // The first --user discards the users from the defaults and config files; each later --user
    // appends.
    bool usersGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--no-heartbeat") {
            config.heartbeatAnswers = false;
            continue;
        }
        if (opt == "--quiet") {
            *quiet = true;
            continue;
        }
        // Every option from here on takes a value. An unknown flag that comes last fails here,
        // while an unknown one elsewhere consumes the next argument and fails at the final else.
        if (i + 1 >= args.size()) {
            throw UsageError("unknown option or missing value: " + opt);
        }
        const std::string value = args[++i];
        if (opt == "--config") {
            // Skipped together with its value, since the first pass has already loaded it.
            continue;
        } else if (opt == "--bind") {
            config.bind = value;
        } else if (opt == "--port") {
            const long long port = numberOf(value, opt);
            if (port < 0 || port > 65535) {
                throw UsageError("--port wants 0 to 65535");
            }
            config.port = static_cast<uint16_t>(port);
        } else if (opt == "--user") {
            if (!usersGiven) {
                config.users.clear();
                usersGiven = true;
            }
            const auto parts = pairOf(value, ':', opt);
            config.users.push_back(smssim::SimUser{parts.first, parts.second});
        } else if (opt == "--refuse-login") {
            config.refuseLogin = static_cast<int32_t>(numberOf(value, opt));
        } else if (opt == "--bad-login-code") {
            config.badLoginCode = static_cast<int32_t>(numberOf(value, opt));
        } else if (opt == "--db-port") {
            config.db.port = value;
            config.db.portAsInt32 = false;
        } else if (opt == "--record") {
            // Split at the first comma, then the rest at its first comma, so neither time may
            // contain a comma, and SIZE is everything after the second comma, e.g. "2026-01-02
            // 03:04:05,2026-01-02 04:04:05,1048576".
            const auto first = pairOf(value, ',', opt);
            const auto rest = pairOf(first.second, ',', opt);
            smssim::SimRecord record;
            record.st = first.first;
            record.et = rest.first;
            record.size = numberOf(rest.second, opt);
            config.records.push_back(record);
        } else if (opt == "--delay") {
            const auto parts = pairOf(value, ':', opt);
            // operator[] creates the script for that function code if it is missing, so --delay
            // and --retcode for the same code add up to one script.
            config.answers[static_cast<int32_t>(numberOf(parts.first, opt))].delayMs =
                static_cast<int>(numberOf(parts.second, opt));
        } else if (opt == "--retcode") {
            const auto parts = pairOf(value, ':', opt);
            smssim::AnswerScript& script = config.answers[static_cast<int32_t>(numberOf(parts.first, opt))];
            script.retcodeSet = true;
            script.retcode = static_cast<int32_t>(numberOf(parts.second, opt));
        } else if (opt == "--channel") {
            const auto parts = pairOf(value, '=', opt);
            std::vector<std::string> fields;
            std::size_t from = 0;
            // The split stops after four fields, so CHAN keeps any further commas. For example,
            // "7=file,,,,/tmp/a,b.mp4" gives {"file","","","","/tmp/a,b.mp4"}. With fewer than
            // four commas there are fewer than five fields, and the option is refused.
            for (std::size_t comma; (comma = parts.second.find(',', from)) != std::string::npos && fields.size() < 4;
                 from = comma + 1) {
                fields.push_back(parts.second.substr(from, comma - from));
            }
            fields.push_back(parts.second.substr(from));
            if (fields.size() != 5 || fields[0].empty()) {
                throw UsageError("--channel wants ID=TYPE,ADDR,USER,PASSWORD,CHAN");
            }
            // The same entry that --playback-file fills, so the two options combine in either
            // order.
            smssim::SimChannel& c = config.channels[parts.first];
            c.devtype = fields[0];
            c.addr = fields[1];
            c.user = fields[2];
            c.password = fields[3];
            c.chan = fields[4];
        } else if (opt == "--playback-file") {
            const auto parts = pairOf(value, '=', opt);
            config.channels[parts.first].playbackFile = parts.second;
        } else if (opt == "--queue-frames" || opt == "--queue-bytes") {
            const long long n = numberOf(value, opt);
            // Each queue limit must be at least 1.
            if (n < 1) {
                throw UsageError(opt + " wants at least 1");
            }
            (opt == "--queue-frames" ? config.relay.queueFrames : config.relay.queueBytes) =
                static_cast<std::size_t>(n);
        } else if (opt == "--drop-after" || opt == "--stall-after") {
            const long long n = numberOf(value, opt);
            if (n < 0) {
                throw UsageError(opt + " wants 0 or more");
            }
            (opt == "--drop-after" ? config.streamFaults.dropAfterFrames : config.streamFaults.stallAfterFrames) =
                static_cast<uint64_t>(n);
        } else if (opt == "--stall-ms") {
            config.streamFaults.stallMs = static_cast<int>(numberOf(value, opt));
        } else if (opt == "--restart-pause") {
            const long long ms = numberOf(value, opt);
            // The pause may be at most ten minutes.
            if (ms < 0 || ms > 600000) {
                throw UsageError(opt + " wants 0 to 600000");
            }
            config.streamFaults.restartPauseMs = static_cast<int>(ms);
        } else {
            throw UsageError("unknown option " + opt);
        }
    }
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    // --help is looked for before any parsing, so it works even next to bad options, or as the
    // value of another option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", kUsage);
            return 0;
        }
    }
    try {
        bool quiet = false;
        const smssim::SimConfig config = configFrom(argc, argv, &quiet);
        smssim::SimServer server(config);
        // With --quiet no log callback is installed, but the listening lines and the fault lines
        // below are still printed.
        if (!quiet) {
            server.setLog([](const std::string& line) {
                std::printf("smssim: %s\n", line.c_str());
                std::fflush(stdout);
            });
        }
        server.start();
        std::printf("smssim: listening on %s\n", server.address().c_str());
        std::fflush(stdout);

        // A --stall-ms of zero or less falls back to 20000 ms.
        const int stallMs = config.streamFaults.stallMs > 0 ? config.streamFaults.stallMs : 20000;
        // An io_context used only for signals: run() returns once SIGINT or SIGTERM stops it, and
        // then the server is stopped.
        boost::asio::io_context signals;
        boost::asio::signal_set stopOn(signals, SIGINT, SIGTERM);
        stopOn.async_wait([&signals](const boost::system::error_code&, int) { signals.stop(); });
        boost::asio::signal_set faults(signals, SIGUSR1, SIGUSR2, SIGHUP);
        // async_wait fires once per signal, so the handler re-arms itself by calling awaitFault
        // again; std::function lets the lambda refer to itself. Everything is captured by
        // reference and lives in this scope until signals.run() returns. An error, such as a
        // cancelled wait, ends the re-arming.
        std::function<void()> awaitFault = [&] {
            faults.async_wait([&](const boost::system::error_code& ec, int signal) {
                if (ec) {
                    return;
                }
                if (signal == SIGUSR1) {
                    std::printf("smssim: dropping every stream connection\n");
                    server.dropStreams();
                } else if (signal == SIGUSR2) {
                    std::printf("smssim: stalling every stream connection for %d ms\n", stallMs);
                    server.stallStreams(stallMs);
                } else {
                    std::printf("smssim: restarting\n");
                    server.restart(config.streamFaults.restartPauseMs);
                    std::printf("smssim: listening on %s\n", server.address().c_str());
                }
                std::fflush(stdout);
                awaitFault();
            });
        };
        awaitFault();
        signals.run();

        server.stop();
        // The pan-tilt-zoom commands the server recorded are printed only at exit, after the
        // server has stopped.
        for (const smssim::SimPtz& p : server.ptzCommands()) {
            std::printf("smssim: ptz fcode %d chnlid \"%s\" devaddr \"%s\" chnlname \"%s\" cmd %d param %d\n", p.fcode,
                        p.chnlid.c_str(), p.devaddr.c_str(), p.chnlname.c_str(), p.cmd, p.param);
        }
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "smssim: %s\n\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smssim: %s\n", e.what());
        return 1;
    }
}
