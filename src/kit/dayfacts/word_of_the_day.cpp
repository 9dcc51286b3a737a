#include "kit/dayfacts/word_of_the_day.h"

#include <algorithm>
#include <numeric>

namespace orrinvel::WordOfTheDay {

namespace {

constexpr std::int64_t kCount = 401;

constexpr std::array<std::string_view, kCount> kTable = {
    "acorn",        "alcove",       "almanac",      "amble",         "anchor",       "aplomb",
    "archipelago",  "ardent",       "artisan",      "atlas",         "aurora",       "avalanche",
    "azure",        "ballad",       "balmy",        "bamboo",        "banquet",      "banter",
    "bask",         "beacon",       "bellwether",   "bevy",          "billow",       "blithe",
    "bloom",        "blossom",      "bluster",      "boisterous",    "bonfire",      "boulevard",
    "bounty",       "bramble",      "breeze",       "brevity",       "brisk",        "bristle",
    "brook",        "bucolic",      "buoyant",      "burnish",       "cadence",      "cairn",
    "candid",       "canopy",       "capricious",   "caravan",       "carousel",     "cascade",
    "catalyst",     "cherish",      "chime",        "chortle",       "chorus",       "cinder",
    "citadel",      "clamber",      "clarity",      "clover",        "cobble",       "cocoon",
    "comet",        "compass",      "conjure",      "constellation", "copious",      "cordial",
    "cosmos",       "cove",         "cranny",       "crescent",      "crest",        "crisp",
    "crocus",       "cumulus",      "curio",        "dapple",        "dawdle",       "daydream",
    "debonair",     "deft",         "delight",      "delta",         "dewdrop",      "diligent",
    "doodle",       "dormant",      "drizzle",      "dune",          "dwindle",      "ebb",
    "eclectic",     "eddy",         "effervescent", "effortless",    "elated",       "elixir",
    "eloquent",     "embark",       "ember",        "emblem",        "emerald",      "enchant",
    "encore",       "endure",       "epiphany",     "equinox",       "errand",       "estuary",
    "ethereal",     "euphoria",     "evergreen",    "exquisite",     "exuberant",    "fable",
    "facet",        "falter",       "fathom",       "fern",          "fervent",      "festoon",
    "fickle",       "finesse",      "fjord",        "flicker",       "flotilla",     "flourish",
    "fluent",       "flurry",       "foliage",      "forage",        "fortitude",    "fragrant",
    "fresco",       "frolic",       "galaxy",       "gallant",       "gambol",       "garland",
    "gazebo",       "gentle",       "geyser",       "glacier",       "glade",        "gleam",
    "glimmer",      "glisten",      "gondola",      "gossamer",      "gracious",     "granite",
    "gregarious",   "grove",        "gusto",        "haiku",         "halcyon",      "hammock",
    "hamlet",       "harbinger",    "harmony",      "haven",         "hearth",       "heather",
    "hinterland",   "horizon",      "hubbub",       "hullabaloo",    "humble",       "hummingbird",
    "icicle",       "idyll",        "illuminate",   "impromptu",     "incandescent", "ineffable",
    "inkling",      "inlet",        "intrepid",     "iridescent",    "ivy",          "jasmine",
    "jaunt",        "jigsaw",       "jovial",       "jubilant",      "jubilee",      "juniper",
    "kaleidoscope", "keepsake",     "kestrel",      "kindle",        "kinship",      "knack",
    "labyrinth",    "lagoon",       "languid",      "lantern",       "lark",         "lattice",
    "lavish",       "legacy",       "leisure",      "lilac",         "lilt",         "limerick",
    "linger",       "lithe",        "locket",       "lodestar",      "loft",         "lucid",
    "lullaby",      "luminous",     "lush",         "magnanimous",   "majestic",     "mariner",
    "marmalade",    "marvel",       "marzipan",     "meadow",        "meander",      "mellow",
    "melody",       "memento",      "mercurial",    "minstrel",      "mirage",       "mirth",
    "monsoon",      "mosaic",       "moss",         "murmur",        "muse",         "myriad",
    "nebula",       "nectar",       "nestle",       "nightingale",   "nimble",       "noble",
    "nocturne",     "nomad",        "nook",         "nostalgia",     "nuance",       "oasis",
    "obsidian",     "odyssey",      "opal",         "opulent",       "orbit",        "orchard",
    "origami",      "ovation",      "paddle",       "pageant",       "palette",      "panorama",
    "parade",       "paragon",      "pastel",       "patience",      "pavilion",     "pebble",
    "pensive",      "perennial",    "periwinkle",   "persevere",     "petal",        "pilgrim",
    "lighthouse",   "moonbeam",     "pinnacle",     "placid",        "plateau",      "plucky",
    "plume",        "poise",        "prism",        "pristine",      "prodigy",      "puddle",
    "pumpkin",      "quaint",       "quartz",       "quest",         "quill",        "quiver",
    "radiant",      "rambunctious", "ramble",       "rapport",       "raven",        "reverie",
    "rhapsody",     "riddle",       "ripple",       "rivulet",       "robust",       "rustic",
    "saffron",      "saga",         "sanctuary",    "saunter",       "scintillate",  "sequoia",
    "serendipity",  "serene",       "shimmer",      "silhouette",    "sojourn",      "solace",
    "solstice",     "sonata",       "sonnet",       "sparkle",       "spindle",      "splendid",
    "sprightly",    "sprout",       "spruce",       "spry",          "squall",       "stardust",
    "steadfast",    "stellar",      "stroll",       "sublime",       "summit",       "sunbeam",
    "sundial",      "surge",        "sycamore",     "symphony",      "tadpole",      "talisman",
    "tandem",       "tapestry",     "tempest",      "tenacity",      "tender",       "thicket",
    "thistle",      "thrive",       "thunder",      "tide",          "timber",       "tinker",
    "topaz",        "torrent",      "tranquil",     "treasure",      "trellis",      "trinket",
    "tulip",        "tundra",       "twilight",     "umbra",         "unfurl",       "upland",
    "uplift",       "utopia",       "valiant",      "valley",        "vellum",       "velvet",
    "verdant",      "verve",        "vestige",      "vibrant",       "vigil",        "vintage",
    "virtuoso",     "vista",        "vivid",        "voyage",        "waft",         "wander",
    "wanderlust",   "warble",       "waterfall",    "whimsy",        "whirlwind",    "whisper",
    "wholesome",    "wildflower",   "willow",       "windmill",      "winsome",      "wistful",
    "wonder",       "woodland",     "wren",         "yarn",          "yearn",        "yonder",
    "zeal",         "zenith",       "zephyr",       "zest",          "zigzag",
};

}  // namespace

const std::array<std::string_view, 401>& table() {
    return kTable;
}

std::int64_t step() {
    static const std::int64_t value = [] {
        std::int64_t n = 152;
        while (std::gcd(n, kCount) != 1) ++n;
        return n;
    }();
    return value;
}

std::int64_t index(double wall, const platform::Calendar& calendar) {
    // The epoch's day in the calendar: 1 January 2001, or the reference instant's day where
    // the calendar cannot place it.
    platform::CivilDate epoch{2001, 1, 1};
    if (!calendar.startOfDay(epoch)) epoch = calendar.day(0.0);
    std::int64_t d = platform::Calendar::daysBetween(epoch, calendar.day(wall));
    std::int64_t r = d % kCount;
    if (r < 0) r += kCount;
    return r * step() % kCount;
}

std::string_view word(double wall, const platform::Calendar& calendar) {
    return kTable[std::size_t(index(wall, calendar))];
}

std::vector<std::string_view> words(double wall, std::int64_t count,
                                    const platform::Calendar& calendar) {
    std::vector<std::string_view> out;
    if (count <= 0) return out;
    const std::int64_t n = std::min(count, kCount), start = index(wall, calendar);
    for (std::int64_t i = 0; i < n; ++i) out.push_back(kTable[std::size_t((start + i) % kCount)]);
    return out;
}

}  // namespace orrinvel::WordOfTheDay
