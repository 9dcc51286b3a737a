#pragma once
// What NetworkManager tells over the system bus: whether the connection in use is
// metered, and the link of its first Wi-Fi device. Blocking calls on the caller's
// connection; none when the service does not answer.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/system/dbus_client.h"
#include "kit/system/wifi_signal.h"

namespace orrinvel::NetworkManager {

inline constexpr const char* service = "org.freedesktop.NetworkManager";
inline constexpr const char* rootPath = "/org/freedesktop/NetworkManager";

// The manager's Metered (that of the primary connection's device): yes and guess-yes
// are metered, no, guess-no and unknown are not.
std::optional<bool> isMetered(DBusConnection& bus);
bool isMeteredValue(std::uint32_t metered);

// The first device of type Wi-Fi: powered while the radio is enabled and the device
// available; linked while it is activated with an access point. The signal is the
// point's strength in percent taken back to dBm as the manager scales it (the
// kernel's level clamped to −90…−20 dBm and shown as 30…100 %); the band from its
// frequency, the width from its bandwidth where the manager gives one; the rate is
// the device's bit rate. No noise or PHY mode.
std::optional<WiFiInterfaceStatus> wifi(DBusConnection& bus);
int strengthToDBm(int percent);

}  // namespace orrinvel::NetworkManager
