#include "kit/media/bridge_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orrinvel {
namespace {

TEST(LineReaderTest, CutsLinesAcrossReadsAndKeepsThePartialTail) {
    LineReader reader;
    EXPECT_TRUE(reader.append("{\"tit").empty());
    EXPECT_EQ(reader.append("le\":1}\n\nlast\r\nnot yet"),
              (std::vector<std::string>{"{\"title\":1}", "", "last\r"}));
    EXPECT_EQ(reader.append("\n"), (std::vector<std::string>{"not yet"}));
    EXPECT_EQ(reader.append("bad \xFF\xC3 end\n"),
              (std::vector<std::string>{"bad \uFFFD\uFFFD end"}));
}

TEST(LineReaderTest, DropsAnOverlongLineUpToItsLineFeed) {
    LineReader reader(8);
    EXPECT_EQ(reader.append("12345678\n"), (std::vector<std::string>{"12345678"}));
    EXPECT_TRUE(reader.append("123456789").empty());  // over the limit: dropped
    EXPECT_TRUE(reader.append("more of it").empty());
    EXPECT_EQ(reader.append("tail\nnext\n"), (std::vector<std::string>{"next"}));
    EXPECT_EQ(reader.append("abcdefghi\nok\n"), (std::vector<std::string>{"ok"}));
}

TEST(BridgeProtocolTest, LastStateOfABatchWinsAndArtworkIsHandedOn) {
    const auto batch = readBridgeLines(
        {
            R"({"players":[{"key":"A","title":"First"}]})",
            R"({"artworkKey":"X","artwork":"AAAA"})",
            "not json",
            "[1,2]",
            R"({"players":[{"key":"B","title":"Second"}],"current":"B"})",
        },
        nullptr);
    EXPECT_EQ(batch.artwork, (std::vector<BridgeArtwork>{{"X", "AAAA"}}));
    ASSERT_TRUE(batch.candidate);
    const auto& state = std::get<BridgeState>(*batch.candidate);
    ASSERT_EQ(state.players.size(), 1u);
    EXPECT_EQ(state.players[0].id(), "B");
    EXPECT_EQ(state.current, "B");

    EXPECT_FALSE(readBridgeLines({R"({"artworkKey":"X","artwork":"AAAA"})"}, nullptr).candidate);
}

TEST(BridgeProtocolTest, PlayerObjectsFieldByField) {
    const auto lookup = [](const std::string& id) -> std::optional<std::string> {
        if (id == "com.example.host") return "Host";
        return std::nullopt;
    };
    const auto batch = readBridgeLines({R"({"players":[
            {"key":"k1","title":"T","parent":"com.example.host","bundle":"com.example.tab","playing":true,
             "duration":200,"elapsed":12.5,"stamp":978307300,"rate":2,"commands":[0,1,2,24],"skip":10,
             "artworkKey":"art"},
            {"title":"no key"},
            {"key":"k2","title":5},
            {"key":"k 3","title":"blank in key"},
            {"key":"k4\u0001","title":"control in key"},
            {"key":"k5","title":"T5","parent":null,"bundle":"com.example.other","playing":"yes","rate":"x"},
            {"key":"k6","title":"T6","app":"Named","duration":"12"}
        ],"current":7})"},
                                       lookup);
    const auto& state = std::get<BridgeState>(*batch.candidate);
    ASSERT_EQ(state.players.size(), 3u);
    EXPECT_EQ(state.current, std::nullopt);

    NowPlayingSource first;
    first.origin = NowPlayingSource::Origin::player("k1");
    first.appID = "com.example.host";
    first.appName = "Host";
    first.title = "T";
    first.isPlaying = true;
    first.duration = 200;
    first.elapsed = 12.5;
    first.stamp = 100;
    first.rate = 2;
    first.commands = {0, 1, 2, 24};
    first.skipInterval = 10;
    first.artworkKey = "art";
    EXPECT_EQ(state.players[0], first);

    EXPECT_EQ(state.players[1].appID, "com.example.other");
    EXPECT_EQ(state.players[1].appName, std::nullopt);
    EXPECT_FALSE(state.players[1].isPlaying);
    EXPECT_EQ(state.players[1].rate, 1.0);
    EXPECT_EQ(state.players[2].appName, "Named");
    EXPECT_EQ(state.players[2].duration, std::nullopt);  // not a finite number
}

TEST(BridgeProtocolTest, SingleSourceLines) {
    const auto none = readBridgeLines({"{}"}, nullptr);
    EXPECT_EQ(std::get<SingleSource>(*none.candidate).source, std::nullopt);

    const auto titled = readBridgeLines({R"({"title":"Only","rate":null,"skip":null})"}, nullptr);
    const auto& source = std::get<SingleSource>(*titled.candidate).source;
    ASSERT_TRUE(source);
    EXPECT_EQ(source->origin, NowPlayingSource::Origin::system());
    EXPECT_EQ(source->rate, 1.0);
    EXPECT_EQ(source->skipInterval, 15.0);
    EXPECT_TRUE(source->commands.empty());
    EXPECT_FALSE(source->isPlaying);

    // "players" that is not an array of objects makes a single-source line.
    const auto odd = readBridgeLines({R"({"players":[1],"title":"S"})"}, nullptr);
    EXPECT_EQ(std::get<SingleSource>(*odd.candidate).source->title, "S");
}

TEST(BridgeProtocolTest, CommandLines) {
    EXPECT_EQ(commandLine("K", 17), "cmd K 17");
    EXPECT_EQ(commandLine(std::nullopt, 0), "cmd 0");
    EXPECT_EQ(seekLine("K", 42.5), "seek K 42.50");
    EXPECT_EQ(seekLine(std::nullopt, 300), "seek 300.00");
    EXPECT_EQ(seekLine("K", std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace orrinvel
