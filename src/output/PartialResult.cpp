/*
 * Writes one share of a permutation run as JSON and reads it back, keeping every double as 16 hex
 * digits of its bit pattern so that it returns bit for bit. FormatPartialResult builds an ordered
 * JSON object from a PartialResult. ParsePartialResult checks the format name and version, reads
 * the run identity and counts, and checks that the share's permutations lie inside the run and
 * that the stored fingerprint equals RunFingerprint of what was read. It then reads either
 * per-permutation statistics rows or, in the pair-block version, block sums, plus optional Mantel
 * statistics. Statistics lie row by row, classCount values per permutation, and any malformed part
 * throws PartialResultError.
 */
#include "output/PartialResult.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cstdio>

namespace tolmara {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The parser refuses any JSON whose "format" member differs from this text, before it reads
// anything else.
constexpr const char* kFormatName = "tolmara partial result";
// A double's 64 bits are 16 hex digits; every row length and every parse step counts in these
// units.
constexpr std::size_t kHexDigits = 16;

// bit_cast keeps the exact bits, including the sign of zero, infinities and NaNs; 1.0, for
// example, gives "3ff0000000000000".
std::string HexBits(double value) {
    char text[kHexDigits + 1];
    // The zero padding makes every value exactly 16 digits, which the parser relies on to cut rows
    // into values.
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return std::string(text, kHexDigits);
}

// Values are joined without separators, so two values give a 32-digit string.
std::string HexRow(const double* values, std::size_t count) {
    std::string text;
    text.reserve(kHexDigits * count);
    for (std::size_t k = 0; k < count; ++k)
        text += HexBits(values[k]);
    return text;
}

// Row r of the statistics starts at r * classCount and holds classCount values.
std::string StatisticsRow(const PartialResult& partial, int row) {
    return HexRow(partial.statistics.data() + static_cast<std::size_t>(row) * partial.classCount,
                  static_cast<std::size_t>(partial.classCount));
}

// Cuts values into consecutive rows of `length` values; a zero length gives an empty array instead
// of an endless loop.
OrderedJson HexRows(const std::vector<double>& values, std::size_t length) {
    OrderedJson rows = OrderedJson::array();
    for (std::size_t at = 0; length > 0 && at < values.size(); at += length)
        rows.push_back(HexRow(values.data() + at, length));
    return rows;
}

[[noreturn]] void Damaged(const std::string& what) {
    throw PartialResultError("the partial result is damaged: " + what);
}

// A member of the expected JSON type, or a message naming it.
const OrderedJson& Member(const OrderedJson& object, const char* name, OrderedJson::value_t type) {
    // An unsigned member is also accepted when the JSON holds it as a signed integer that is not
    // negative, so 5 typed number_integer passes while -1 is refused.
    const auto found = object.find(name);
    const bool typeFits =
        found != object.end() &&
        (found->type() == type || (type == OrderedJson::value_t::number_unsigned &&
                                   found->type() == OrderedJson::value_t::number_integer &&
                                   found->get<std::int64_t>() >= 0));
    if (!typeFits)
        Damaged(std::string("'") + name + "' is missing or of the wrong type");
    return *found;
}

// 64-bit whole numbers, used for the data file's byte count and the seed.
std::uint64_t Whole(const OrderedJson& object, const char* name) {
    return Member(object, name, OrderedJson::value_t::number_unsigned).get<std::uint64_t>();
}

int Count(const OrderedJson& object, const char* name) {
    const std::uint64_t value = Whole(object, name);
    // Counts must fit an int; 2^31 is refused here instead of wrapping when cast.
    if (value > static_cast<std::uint64_t>(INT32_MAX))
        Damaged(std::string("'") + name + "' is out of range");
    return static_cast<int>(value);
}

std::string Text(const OrderedJson& object, const char* name) {
    return Member(object, name, OrderedJson::value_t::string).get<std::string>();
}

// Rows of hex digits, `length` values each, appended to `values`.
void ParseHexRows(const OrderedJson& rows, std::size_t count, std::size_t length,
                  const std::string& what, std::vector<double>& values) {
    // The row count must match exactly, such as blockCount rows of observed sums.
    if (!rows.is_array() || rows.size() != count)
        Damaged("it holds the wrong number of " + what);
    values.reserve(count * length);
    for (const OrderedJson& row : rows) {
        if (!row.is_string() || row.get_ref<const std::string&>().size() != length * kHexDigits)
            Damaged("a row of " + what + " has the wrong length");
        const std::string& digits = row.get_ref<const std::string&>();
        // Each 16-digit slice must parse whole as base 16; a slice that stops early at a non-hex
        // character is refused.
        for (std::size_t at = 0; at < digits.size(); at += kHexDigits) {
            std::uint64_t bits = 0;
            const char* first = digits.data() + at;
            const auto [stop, error] = std::from_chars(first, first + kHexDigits, bits, 16);
            if (error != std::errc() || stop != first + kHexDigits)
                Damaged("a row of " + what + " is not hex digits");
            values.push_back(std::bit_cast<double>(bits));
        }
    }
}

// Library exceptions, such as a failed get, are caught and turned into damage messages.
void ParsePairBlocks(const OrderedJson& json, PartialResult& partial) {
    try {
        const OrderedJson& blocks = Member(json, "pairBlocks", OrderedJson::value_t::object);
        partial.blocks = Count(blocks, "blocks");
        partial.firstBlock = Count(blocks, "firstBlock");
        partial.blockCount = Count(blocks, "blockCount");
        partial.blockSlots = Count(blocks, "slots");
        partial.twoValues = Member(blocks, "twoValues", OrderedJson::value_t::boolean).get<bool>();
        // The sum is taken as long long so that two large ints cannot wrap and pass; blocks 10,
        // firstBlock 8 and blockCount 3 give 11, which is refused.
        if (static_cast<long long>(partial.firstBlock) + partial.blockCount > partial.blocks)
            Damaged("its blocks run past the run's " + std::to_string(partial.blocks));
        // Each block keeps one slot per class plus one more: 5 classes need 6 slots.
        if (partial.blockSlots != partial.classCount + 1)
            Damaged("its block sums do not fit its classes");
        const auto count = static_cast<std::size_t>(partial.blockCount);
        ParseHexRows(Member(blocks, "observed", OrderedJson::value_t::array), count,
                     partial.ObservedLength(), "observed block sums", partial.blockObserved);
        // One permuted row per block and permutation: 4 blocks with 100 permutations need 400
        // rows.
        ParseHexRows(Member(blocks, "permuted", OrderedJson::value_t::array),
                     count * static_cast<std::size_t>(partial.permutations),
                     partial.PermutedLength(), "permuted block sums", partial.blockPermuted);
    } catch (const OrderedJson::exception& error) {
        Damaged(error.what());
    }
}

} // namespace

// Each byte is xored into a 64-bit hash, which is then multiplied by a fixed odd constant,
// wrapping modulo 2^64; the same bytes always give the same 16 hex digits.
std::string ContentFingerprint(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    char text[kHexDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The program version, each option with its values, and the data's size and fingerprint all feed
// the hash, so a change in any of them, or in the order of the settings, makes the parser refuse
// the share.
std::string RunFingerprint(const RunIdentity& run) {
    // Unit and record separators keep "--a b" apart from "--a" "b".
    std::string text = run.programVersion + '\x1e';
    for (const RunSetting& setting : run.settings) {
        text += setting.option;
        // Each value is preceded by a unit separator and each setting ends with a record
        // separator.
        for (const std::string& value : setting.values)
            text += '\x1f' + value;
        text += '\x1e';
    }
    text += std::to_string(run.dataBytes) + '\x1e' + run.dataFingerprint;
    return ContentFingerprint(text);
}

// The ordered JSON keeps the keys in the order listed; in pair-block mode the statistics array is
// written empty.
std::string FormatPartialResult(const PartialResult& partial) {
    OrderedJson settings = OrderedJson::array();
    for (const RunSetting& setting : partial.run.settings)
        settings.push_back({{"option", setting.option}, {"values", setting.values}});
    OrderedJson rows = OrderedJson::array();
    // The pair-block mode keeps class sums per block instead.
    for (int row = 0; !partial.pairBlocks && row < partial.permutationCount; ++row)
        rows.push_back(StatisticsRow(partial, row));
    OrderedJson json = {
        {"format", kFormatName},
        {"formatVersion", partial.formatVersion},
        {"programVersion", partial.run.programVersion},
        {"fingerprint", partial.fingerprint},
        {"settings", settings},
        {"dataFile",
         {{"path", partial.run.dataFile},
          {"bytes", partial.run.dataBytes},
          {"fingerprint", partial.run.dataFingerprint}}},
        {"seed", partial.seed},
        {"permutations", partial.permutations},
        {"classes", partial.classCount},
        {"firstPermutation", partial.firstPermutation},
        {"permutationCount", partial.permutationCount},
        {"statistics", rows},
    };
    // Mantel statistics are written only when there are some; the parser reads their absence as
    // none.
    if (!partial.mantelStatistics.empty()) {
        OrderedJson mantel = OrderedJson::array();
        for (const double r : partial.mantelStatistics)
            mantel.push_back(HexBits(r));
        json["mantelStatistics"] = std::move(mantel);
    }
    if (partial.pairBlocks) {
        json["pairBlocks"] = {
            {"blocks", partial.blocks},
            {"firstBlock", partial.firstBlock},
            {"blockCount", partial.blockCount},
            {"slots", partial.blockSlots},
            {"twoValues", partial.twoValues},
            {"observed", HexRows(partial.blockObserved, partial.ObservedLength())},
            {"permuted", HexRows(partial.blockPermuted, partial.PermutedLength())},
        };
    }
    // dump(1) indents by one space per level; the text ends with a line break.
    return json.dump(1) + '\n';
}

// Checks run in this order: JSON, format name, version, identity and counts, range, fingerprint,
// and only then the bodies, so an unknown version fails before any member is checked.
PartialResult ParsePartialResult(std::string_view text) {
    OrderedJson json;
    try {
        json = OrderedJson::parse(text);
    } catch (const OrderedJson::exception&) {
        throw PartialResultError("not a partial result of tolmara-cli (not JSON)");
    }
    // A missing "format" member reads as an empty text and so counts as not a partial result.
    if (!json.is_object() || json.value("format", std::string()) != kFormatName)
        throw PartialResultError("not a partial result of tolmara-cli");

    PartialResult partial;
    partial.formatVersion = Count(json, "formatVersion");
    // Only these two versions are read, and the version alone decides whether pair blocks follow.
    if (partial.formatVersion != kPartialResultFormatVersion &&
        partial.formatVersion != kPairBlockPartialFormatVersion) {
        throw PartialResultError("format version " + std::to_string(partial.formatVersion) +
                                 " is not supported; this program reads versions " +
                                 std::to_string(kPartialResultFormatVersion) + " and " +
                                 std::to_string(kPairBlockPartialFormatVersion));
    }
    // The PartialResultError thrown by Damaged is not a library exception, so it passes through
    // this catch unchanged.
    try {
        partial.run.programVersion = Text(json, "programVersion");
        partial.fingerprint = Text(json, "fingerprint");
        for (const OrderedJson& setting : Member(json, "settings", OrderedJson::value_t::array)) {
            if (!setting.is_object())
                Damaged("a setting is not an object");
            RunSetting entry;
            entry.option = Text(setting, "option");
            for (const OrderedJson& value :
                 Member(setting, "values", OrderedJson::value_t::array)) {
                if (!value.is_string())
                    Damaged("a value of " + entry.option + " is not text");
                entry.values.push_back(value.get<std::string>());
            }
            partial.run.settings.push_back(std::move(entry));
        }
        const OrderedJson& data = Member(json, "dataFile", OrderedJson::value_t::object);
        partial.run.dataFile = Text(data, "path");
        partial.run.dataBytes = Whole(data, "bytes");
        partial.run.dataFingerprint = Text(data, "fingerprint");
        partial.seed = Whole(json, "seed");
        partial.permutations = Count(json, "permutations");
        partial.classCount = Count(json, "classes");
        partial.firstPermutation = Count(json, "firstPermutation");
        partial.permutationCount = Count(json, "permutationCount");
    } catch (const OrderedJson::exception& error) {
        Damaged(error.what());
    }
    // The same widening guards against overflow: 1000 permutations with first 900 and count 200
    // reach 1100 and are refused.
    if (static_cast<long long>(partial.firstPermutation) + partial.permutationCount >
        partial.permutations) {
        Damaged("its permutations run past the run's " + std::to_string(partial.permutations));
    }
    // The fingerprint is recomputed from the identity just read, so a share whose settings or data
    // fields no longer match the fingerprint it carries is refused.
    if (partial.fingerprint != RunFingerprint(partial.run))
        Damaged("its fingerprint does not match its settings and data");

    partial.pairBlocks = partial.formatVersion == kPairBlockPartialFormatVersion;
    if (partial.pairBlocks)
        ParsePairBlocks(json, partial);
    const OrderedJson& rows = Member(json, "statistics", OrderedJson::value_t::array);
    // In pair-block mode the rows are not counted, since the writer leaves them empty.
    if (!partial.pairBlocks && rows.size() != static_cast<std::size_t>(partial.permutationCount))
        Damaged("it holds " + std::to_string(rows.size()) + " rows of statistics, not " +
                std::to_string(partial.permutationCount));
    const std::size_t rowLength = kHexDigits * static_cast<std::size_t>(partial.classCount);
    partial.statistics.reserve(static_cast<std::size_t>(partial.permutationCount) *
                               static_cast<std::size_t>(partial.classCount));
    // Messages number permutations from 1 across the run: row 0 with firstPermutation 900 is
    // called permutation 901.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string permutation =
            "the statistics of permutation " +
            std::to_string(partial.firstPermutation + static_cast<long long>(row) + 1);
        if (!rows[row].is_string() || rows[row].get_ref<const std::string&>().size() != rowLength)
            Damaged(permutation + " have the wrong length");
        const std::string& digits = rows[row].get_ref<const std::string&>();
        for (std::size_t at = 0; at < rowLength; at += kHexDigits) {
            std::uint64_t bits = 0;
            const char* first = digits.data() + at;
            const auto [stop, error] = std::from_chars(first, first + kHexDigits, bits, 16);
            if (error != std::errc() || stop != first + kHexDigits)
                Damaged(permutation + " are not hex digits");
            partial.statistics.push_back(std::bit_cast<double>(bits));
        }
    }
    // When present, there must be exactly one Mantel statistic per permutation of this share.
    if (json.contains("mantelStatistics")) {
        const OrderedJson& mantel = Member(json, "mantelStatistics", OrderedJson::value_t::array);
        if (mantel.size() != static_cast<std::size_t>(partial.permutationCount))
            Damaged("it holds " + std::to_string(mantel.size()) + " Mantel statistics, not " +
                    std::to_string(partial.permutationCount));
        for (std::size_t row = 0; row < mantel.size(); ++row) {
            std::uint64_t bits = 0;
            // A non-string or wrong-length entry gets an empty range, so from_chars is never
            // handed short text, and the !text test then refuses it.
            const bool text = mantel[row].is_string() &&
                              mantel[row].get_ref<const std::string&>().size() == kHexDigits;
            const char* first = text ? mantel[row].get_ref<const std::string&>().data() : "";
            const auto [stop, error] =
                std::from_chars(first, first + (text ? kHexDigits : 0), bits, 16);
            if (!text || error != std::errc() || stop != first + kHexDigits) {
                Damaged("the Mantel statistic of permutation " +
                        std::to_string(partial.firstPermutation + static_cast<long long>(row) + 1) +
                        " is not 16 hex digits");
            }
            partial.mantelStatistics.push_back(std::bit_cast<double>(bits));
        }
    }
    return partial;
}

} // namespace tolmara
