#include "platform/audio_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/test_support.h"

namespace platform {
namespace {

// proc/asound and sys/class/sound as ALSA lays them out for a laptop's own codec, a
// USB headset and a USB MIDI interface that has no PCM.
class AlsaTree : public testing::Test {
  protected:
    void SetUp() override {
        write("proc/asound/cards",
              " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
              "                      HDA Intel PCH at 0xf1240000 irq 146\n"
              " 1 [EVOLVE20       ]: USB-Audio - Jabra EVOLVE 20 MS\n"
              "                      GN Netcom A/S Jabra EVOLVE 20 MS at usb-0000:00:14.0-2, full "
              "speed\n"
              " 2 [UMONE          ]: USB-Audio - UM-ONE\n"
              "                      Roland UM-ONE at usb-0000:00:14.0-3, full speed\n");
        for (const char* pcm : {"card0/pcm0p/info", "card0/pcm0c/info", "card0/pcm3p/info",
                                "card1/pcm0p/info", "card1/pcm0c/info"})
            write(std::string("proc/asound/") + pcm, "card: 0\n");
        write("proc/asound/card0/id", "PCH\n");
        write("proc/asound/card1/usbid", "0b0e:0300\n");
        write("proc/asound/card2/midi0", "UM-ONE\n");
        link("sys/class/sound/card0/device", "devices/pci0000:00/0000:00:1f.3");
        link("sys/class/sound/card1/device",
             "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
    }
    void write(const std::string& relative, const std::string& text) {
        auto path = temp_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void link(const std::string& relative, const std::string& target) {
        auto path = temp_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_directories(temp_.path() / target);
        std::filesystem::create_symlink(temp_.path() / target, path);
    }
    AlsaAudioDevices devices() { return AlsaAudioDevices(temp_.path() / "proc", temp_.path() / "sys"); }
    testing_support::TemporaryFolder temp_;
};

TEST_F(AlsaTree, CardsWithAPCMAreTheDevices) {
    auto alsa = devices();
    auto ids = alsa.deviceIDs();
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<AudioDeviceID>{0, 1}));
    struct Case {
        AudioDeviceID id;
        std::uint32_t transport;
        std::string name, uid;
    };
    for (const auto& c : {Case{0, audioTransportBuiltIn, "HDA Intel PCH", "ALSA:PCH"},
                          Case{1, audioTransportUSB, "Jabra EVOLVE 20 MS", "ALSA:EVOLVE20"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alsa.transportType(c.id).value(), c.transport);
        EXPECT_EQ(alsa.name(c.id).value(), c.name);
        EXPECT_EQ(alsa.uid(c.id).value(), c.uid);
    }
    EXPECT_FALSE(alsa.name(2)) << "MIDI only";
    EXPECT_FALSE(alsa.transportType(7));
}

TEST_F(AlsaTree, NoSoundCardsIsAnEmptyList) {
    write("proc/asound/cards", "--- no soundcards ---\n");
    EXPECT_TRUE(devices().deviceIDs().value().empty());
    AlsaAudioDevices none(temp_.path() / "absent", temp_.path() / "absent");
    EXPECT_TRUE(none.deviceIDs().value().empty());
}

}  // namespace
}  // namespace platform
