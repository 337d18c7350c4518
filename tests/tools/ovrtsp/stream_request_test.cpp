// What a request URL asks for, and the answers to URLs that ask for nothing
// the gateway can serve.
#include <gtest/gtest.h>

#include "gateway_config.h"
#include "stream_request.h"

namespace ovrtsp {
namespace {

// One table row: the path and query handed to ParseStreamRequest, the check it must return, and
// the kind and seconds it must fill in on success; kind and seconds are ignored in rows that fail.
struct PathCase {
    const char* path;
    const char* query;
    RequestCheck check;
    StreamKind kind;
    int64_t seconds;
};

// Every row that passes names channel "cam1", so the loop checks that channel once for all of
// them. Record ranges are counted in seconds: ten minutes gives 600. Across the leap day, the
// range is one hour to the end of the 28th, the whole 29th and one hour into the next month, 1 +
// 24 + 1 = 26 hours.
TEST(StreamRequest, PathsAndRanges) {
    const PathCase cases[] = {
        {"/cam1", "", RequestCheck::Ok, StreamKind::Main, 0},
        {"/cam1/", "", RequestCheck::Ok, StreamKind::Main, 0},
        {"/cam1/sub", "", RequestCheck::Ok, StreamKind::Sub, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00&end=2024-05-01T10:10:00", RequestCheck::Ok, StreamKind::Record,
         600},
        // a space for the T, escaped as clients do
        {"/cam1/record", "start=2024-05-01%2010:00:00&end=2024-05-01+10%3A00%3A30", RequestCheck::Ok,
         StreamKind::Record, 30},
        // across a month's and a leap day's end
        {"/cam1/record", "start=2024-02-28T23:00:00&end=2024-03-01T01:00:00", RequestCheck::Ok, StreamKind::Record,
         26 * 3600},
        {"/", "", RequestCheck::NotFound, StreamKind::Main, 0},
        {"/cam1/main", "", RequestCheck::NotFound, StreamKind::Main, 0},
        {"/cam1/sub/more", "", RequestCheck::NotFound, StreamKind::Main, 0},
        {"/ca%20m", "", RequestCheck::NotFound, StreamKind::Main, 0},
        {"/cam1/record", "", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:10:00&end=2024-05-01T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00&end=2024-05-01T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-02-30T10:00:00&end=2024-03-01T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T24:00:00&end=2024-05-02T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-5-1T10:00:00&end=2024-05-02T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00&end=2025-05-01T10:00:00", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00&end=2024-05-01T10:10:00&speed=2", RequestCheck::Bad,
         StreamKind::Main, 0},
        {"/cam1/record", "start=2024-05-01T10:00:00&end=2024-05-01T10%3", RequestCheck::Bad, StreamKind::Main, 0},
        {"/cam1/record", "start", RequestCheck::Bad, StreamKind::Main, 0},
    };
    // SCOPED_TRACE puts the path and query on any failure inside this iteration, so a failing row
    // can be told apart from the rest.
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "?" + c.query);
        StreamRequest request;
        std::string why;
        // The escaped row decodes %20 and + to spaces and %3A to a colon, giving 10:00:00 to
        // 10:00:30, so 30 seconds.
        const RequestCheck check = ParseStreamRequest(c.path, c.query, &request, &why);
        // The reason text is printed with a wrong check, so a mismatch shows why the parser
        // decided as it did.
        EXPECT_EQ(check, c.check) << why;
        if (check == RequestCheck::Ok) {
            EXPECT_EQ(request.channel, "cam1");
            EXPECT_EQ(request.kind, c.kind);
            EXPECT_EQ(request.seconds, c.seconds);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// DevTimeAt must invert DevTimeSeconds. Adding 45 s to 23:59:30 carries over minute, hour, day,
// month and year to 00:00:15 of the next year. The last check is the round trip with nothing
// added.
TEST(StreamRequest, DeviceTimeArithmetic) {
    OV::DevTime t{};
    ASSERT_TRUE(ParseDevTime("2024-12-31T23:59:30", &t));
    // a seek 45 s into a range that starts just before the new year
    const OV::DevTime later = DevTimeAt(DevTimeSeconds(t) + 45);
    EXPECT_EQ(FormatDevTime(later), "2025-01-01T00:00:15");
    EXPECT_EQ(FormatDevTime(DevTimeAt(DevTimeSeconds(t))), "2024-12-31T23:59:30");
}

TEST(GatewayConfig, CommandLineAndFile) {
    // A channel spec is name=type,addr,user,password,chan. The chan field takes the rest of the
    // spec, commas and all, so "/data/a,b.mp4" survives. A user splits at its first colon only, so
    // the password keeps "se:cret".
    const GatewayConfig config =
        ParseGatewayArgs({"--port", "0", "--channel", "cam1=hik,127.0.0.1:8000,admin,12345,1", "--channel",
                          "clip=file,,,,/data/a,b.mp4", "--user", "viewer:se:cret", "--stall-ms", "2000"});
    EXPECT_EQ(config.port, 0);
    ASSERT_EQ(config.channels.size(), 2u);
    EXPECT_EQ(config.channels.at("cam1").addr, "127.0.0.1:8000");
    EXPECT_EQ(config.channels.at("cam1").password, "12345");
    EXPECT_EQ(config.channels.at("clip").type, "file");
    EXPECT_EQ(config.channels.at("clip").chan, "/data/a,b.mp4");
    ASSERT_EQ(config.users.size(), 1u);
    EXPECT_EQ(config.users[0].password, "se:cret");
    EXPECT_EQ(config.stallMs, 2000);

    // The JSON is read on top of the GatewayConfig passed as the second argument, and the parser
    // accepts // comments inside it.
    const GatewayConfig file = ParseGatewayConfigJson(R"({
        // comments are allowed
        "port": 9554,
        "channels": {"dh": {"type": "dahua", "addr": "127.0.0.1", "user": "admin", "password": "x", "chan": "2"}},
        "users": [{"username": "a", "password": "b"}], "lingerMs": 100})",
                                                      GatewayConfig());
    EXPECT_EQ(file.port, 9554);
    EXPECT_EQ(file.channels.at("dh").chan, "2");
    EXPECT_EQ(file.users.at(0).name, "a");
    EXPECT_EQ(file.lingerMs, 100);
}

TEST(GatewayConfig, MistakesAreNamed) {
    // Each argument list must throw UsageError. These include no channel at all, a port above
    // 65535, a user without a colon, an unknown option and a config file that cannot be read.
    const std::vector<std::vector<std::string>> bad = {
        {},                                                    // nothing to serve
        {"--channel", "cam1=hik,127.0.0.1,admin"},             // too few fields
        {"--channel", "cam/1=hik,127.0.0.1,admin,1,1"},        // not one path segment
        {"--channel", "cam1=,127.0.0.1,admin,1,1"},            // no type
        {"--channel", "c=file,,,,x", "--port", "70000"},       // no such port
        {"--channel", "c=file,,,,x", "--user", "nopassword"},  // no colon
        {"--channel", "c=file,,,,x", "--bogus", "1"},
        {"--channel", "c=file,,,,x", "--config", "/nonexistent/ovrtsp.json"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(ParseGatewayArgs(args), UsageError);
    }
    // In JSON, a port given as a string is refused, as is a user with no password and a top-level
    // array instead of an object.
    EXPECT_THROW(ParseGatewayConfigJson("{\"port\": \"8554\"}", GatewayConfig()), UsageError);
    EXPECT_THROW(ParseGatewayConfigJson("{\"users\": [{\"username\": \"a\"}]}", GatewayConfig()), UsageError);
    EXPECT_THROW(ParseGatewayConfigJson("[1]", GatewayConfig()), UsageError);
}

}  // namespace
}  // namespace ovrtsp
