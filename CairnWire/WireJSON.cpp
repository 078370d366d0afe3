#include "CairnWire/WireJSON.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <unordered_map>
#include <vector>

namespace cairnwire::WireJSON {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// For the digit at place k (0 to 3) of a quartet: each byte's six bits already moved to their
// place in the quartet's 24, or kNotADigit for a byte outside the alphabet ("=" included).
constexpr std::uint32_t kNotADigit = 0x01000000;
constexpr std::array<std::array<std::uint32_t, 256>, 4> makeDecodeTables()
{
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (int k = 0; k < 4; ++k) {
        tables[k].fill(kNotADigit);
        for (std::size_t i = 0; i < kAlphabet.size(); ++i)
            tables[k][static_cast<unsigned char>(kAlphabet[i])] = std::uint32_t(i) << (18 - 6 * k);
    }
    return tables;
}
constexpr auto kDecodeTables = makeDecodeTables();

// ---- reading JSON text --------------------------------------------------------------------------
//
// A strict RFC 8259 reader that builds the very value nlohmann's own parser builds from the same
// text: keys in the order first seen, a repeated key keeping its first place and taking the last
// value; a whole number as an unsigned or a signed 64-bit integer when it fits, else as a double;
// a double that overflows refused; a UTF-8 byte order mark at the very start skipped. It keeps
// its open containers on a stack of its own, so nesting is bounded by memory only, and copies
// each run of plain characters in a string in one piece (the Base64 of a box is one long run).

// Bytes that stand for themselves inside a string: printable ASCII but for the quote and the
// backslash. Control characters, escapes and bytes above 0x7F take the slow path.
constexpr std::array<bool, 256> makePlainTable()
{
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c)
        table[std::size_t(c)] = c != '"' && c != '\\';
    return table;
}
constexpr auto kPlain = makePlainTable();

// An object with this many members gets an index of its keys, so that a peer's document with
// many keys costs a lookup per key rather than a scan.
constexpr std::size_t kIndexedMembers = 16;

// The C locale for reading floating-point numbers, whatever the process's locale says.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

class JsonReader {
public:
    explicit JsonReader(std::span<const std::uint8_t> bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) { }

    bool read(Json& root);

private:
    struct Open {
        Json* container;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> keys; // large objects only
    };

    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool take(char c)
    {
        if (p_ == end_ || *p_ != std::uint8_t(c))
            return false;
        ++p_;
        return true;
    }
    bool literal(std::string_view text)
    {
        if (std::size_t(end_ - p_) < text.size() || std::memcmp(p_, text.data(), text.size()) != 0)
            return false;
        p_ += text.size();
        return true;
    }
    bool digit() const { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; }
    void skipDigits()
    {
        while (digit())
            ++p_;
    }

    Json* memberSlot();
    void skipPlain();
    bool readString(std::string& out);
    bool readEscape(std::string& out);
    int readHex4();
    std::size_t sequenceLength() const;
    bool readNumber(Json& out);

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::vector<Open> open_;
    std::string number_;
};

bool JsonReader::read(Json& root)
{
    if (p_ != end_ && *p_ == 0xEF && !literal("\xEF\xBB\xBF"))
        return false;
    Json* slot = &root; // where the next value goes
    while (true) {
        skipSpace();
        if (p_ == end_)
            return false;
        switch (*p_) {
        case '{':
            ++p_;
            *slot = Json::object();
            skipSpace();
            if (take('}'))
                break;
            open_.push_back({slot, nullptr});
            slot = memberSlot();
            if (!slot)
                return false;
            continue;
        case '[':
            ++p_;
            *slot = Json::array();
            skipSpace();
            if (take(']'))
                break;
            open_.push_back({slot, nullptr});
            slot = &slot->get_ref<Json::array_t&>().emplace_back();
            continue;
        case '"': {
            ++p_;
            std::string text;
            if (!readString(text))
                return false;
            *slot = std::move(text);
            break;
        }
        case 't':
            if (!literal("true"))
                return false;
            *slot = true;
            break;
        case 'f':
            if (!literal("false"))
                return false;
            *slot = false;
            break;
        case 'n':
            if (!literal("null"))
                return false;
            *slot = nullptr;
            break;
        default:
            if (!readNumber(*slot))
                return false;
        }
        // A value is complete: close the containers that end here, then go on with the next
        // member or element, or finish.
        slot = nullptr;
        while (!slot && !open_.empty()) {
            skipSpace();
            Json& container = *open_.back().container;
            const bool object = container.is_object();
            if (take(',')) {
                slot = object ? memberSlot() : &container.get_ref<Json::array_t&>().emplace_back();
                if (!slot)
                    return false;
            } else if (take(object ? '}' : ']')) {
                open_.pop_back();
            } else {
                return false;
            }
        }
        if (!slot) {
            skipSpace();
            return p_ == end_;
        }
    }
}

// Reads `"key" :` inside the innermost open object and gives the member's value to fill.
Json* JsonReader::memberSlot()
{
    skipSpace();
    std::string key;
    if (!take('"') || !readString(key))
        return nullptr;
    skipSpace();
    if (!take(':'))
        return nullptr;
    Open& top = open_.back();
    // The members as the vector they are (the map's own operator[] looks up a key).
    Json::object_t::Container& members = top.container->get_ref<Json::object_t&>();
    if (!top.keys && members.size() < kIndexedMembers) {
        for (auto& member : members) {
            if (member.first == key)
                return &member.second;
        }
    } else {
        if (!top.keys) {
            top.keys = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i)
                top.keys->emplace(members[i].first, i);
        }
        auto [found, added] = top.keys->try_emplace(key, members.size());
        if (!added)
            return &members[found->second].second;
    }
    members.emplace_back(std::move(key), nullptr);
    return &members.back().second;
}

// After the opening quote; leaves the reader after the closing one.
// Moves past plain string bytes, eight at a time while no byte of the eight needs a look.
void JsonReader::skipPlain()
{
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    while (end_ - p_ >= 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, p_, 8);
        // A quote, a backslash, a control character (below 0x20) or a byte above 0x7F.
        const std::uint64_t special =
            hasZero(x ^ (ones * '"')) | hasZero(x ^ (ones * '\\')) | ((x - ones * 0x20) & ~x) | x;
        if (special & highs)
            break;
        p_ += 8;
    }
    while (p_ != end_ && kPlain[*p_])
        ++p_;
}

bool JsonReader::readString(std::string& out)
{
    const std::uint8_t* run = p_;
    while (true) {
        skipPlain();
        if (p_ == end_ || *p_ < 0x20)
            return false;
        if (*p_ == '"' || *p_ == '\\') {
            out.append(reinterpret_cast<const char*>(run), std::size_t(p_ - run));
            if (*p_++ == '"')
                return true;
            if (!readEscape(out))
                return false;
            run = p_;
            continue;
        }
        const std::size_t length = sequenceLength();
        if (length == 0)
            return false;
        p_ += length;
    }
}

// After a backslash.
bool JsonReader::readEscape(std::string& out)
{
    if (p_ == end_)
        return false;
    switch (*p_++) {
    case '"':
        out += '"';
        return true;
    case '\\':
        out += '\\';
        return true;
    case '/':
        out += '/';
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    int code = readHex4();
    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
        return false; // a low surrogate must follow a high one
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (!take('\\') || !take('u'))
            return false;
        const int low = readHex4();
        if (low < 0xDC00 || low > 0xDFFF)
            return false;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    const auto add = [&out](unsigned bits) { out += static_cast<char>(bits); };
    const auto cp = static_cast<unsigned>(code);
    if (cp < 0x80) {
        add(cp);
    } else if (cp < 0x800) {
        add(0xC0 | (cp >> 6));
        add(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        add(0xE0 | (cp >> 12));
        add(0x80 | ((cp >> 6) & 0x3F));
        add(0x80 | (cp & 0x3F));
    } else {
        add(0xF0 | (cp >> 18));
        add(0x80 | ((cp >> 12) & 0x3F));
        add(0x80 | ((cp >> 6) & 0x3F));
        add(0x80 | (cp & 0x3F));
    }
    return true;
}

// Four hexadecimal digits in either case, or -1.
int JsonReader::readHex4()
{
    if (end_ - p_ < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = *p_++;
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// The length of the well-formed UTF-8 sequence of two to four bytes here (no overlong form, no
// surrogate, nothing above U+10FFFF), or 0.
std::size_t JsonReader::sequenceLength() const
{
    const std::uint8_t lead = *p_;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (std::size_t(end_ - p_) < length || p_[1] < low || p_[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((p_[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool JsonReader::readNumber(Json& out)
{
    const std::uint8_t* start = p_;
    take('-');
    if (take('0')) {
    } else if (digit()) {
        skipDigits();
    } else {
        return false;
    }
    bool whole = true;
    if (take('.')) {
        whole = false;
        if (!digit())
            return false;
        skipDigits();
    }
    if (take('e') || take('E')) {
        whole = false;
        if (!take('+'))
            take('-');
        if (!digit())
            return false;
        skipDigits();
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (whole) {
        // Unsigned when there is no sign, signed when there is; a value out of range for its
        // type is read as a double.
        if (*start == '-') {
            std::int64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc{}) {
                out = value;
                return true;
            }
        } else {
            std::uint64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc{}) {
                out = value;
                return true;
            }
        }
    }
    number_.assign(first, last);
    const double value = strtod_l(number_.c_str(), nullptr, cLocale());
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

// A failure of the shared reader as a decoding error.
WireError decodingFailure(strictjson::ReadError error)
{
    return {WireError::Kind::decoding, std::move(error.message)};
}

// A shared reader's answer, its failure as a decoding error.
template <typename T> WireResult<T> decoding(strictjson::ReadResult<T> read)
{
    if (!read)
        return std::unexpected(decodingFailure(std::move(read.error())));
    return std::move(*read);
}

// An integer member in [0, max]; out of range fails naming the range.
template <typename T> WireResult<T> unsignedMember(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::unexpected(decodingFailure(strictjson::missing(key)));
    constexpr auto max = std::numeric_limits<T>::max();
    auto i = strictjson::integerIn(*v, 0, max);
    if (!i)
        return std::unexpected(
            decodingFailure(strictjson::wrongType(key, fmt::format("an integer from 0 to {}", max))));
    return T(*i);
}

} // namespace

WireResult<Bytes> encode(const Json& value)
{
    if (!strictjson::allNumbersFinite(value))
        return std::unexpected(WireError{WireError::Kind::encoding, "A number is not finite and cannot be written."});
    try {
        const std::string text = value.dump();
        return Bytes(text.begin(), text.end());
    } catch (const Json::exception&) {
        return std::unexpected(
            WireError{WireError::Kind::encoding, "A text is not valid UTF-8 and cannot be written."});
    }
}

WireResult<Json> decode(std::span<const std::uint8_t> bytes)
{
    // A NUL byte is refused wherever it stands: it is neither white space nor a character a
    // string may hold unescaped.
    Json value;
    if (!JsonReader(bytes).read(value))
        return std::unexpected(WireError{WireError::Kind::decoding, "The data isn't one valid JSON value."});
    return value;
}

std::string base64(std::span<const std::uint8_t> bytes)
{
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    const std::uint8_t* in = bytes.data();
    const auto put = [&o](std::uint32_t n, int digits) {
        for (int k = 0; k < digits; ++k)
            *o++ = kAlphabet[(n >> (18 - 6 * k)) & 63];
    };
    const std::size_t whole = bytes.size() / 3;
    for (std::size_t i = 0; i < whole; ++i, in += 3)
        put((std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2], 4);
    // The last one or two bytes; the "=" already stands in the rest of the quartet.
    if (bytes.size() % 3 == 1)
        put(std::uint32_t(in[0]) << 16, 2);
    else if (bytes.size() % 3 == 2)
        put((std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8), 3);
    return out;
}

std::optional<Bytes> fromBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return Bytes{};
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* o = out.data();
    const auto& [t0, t1, t2, t3] = kDecodeTables;
    // Every quartet but the last is four digits.
    for (std::size_t q = text.size() / 4 - 1; q > 0; --q, in += 4, o += 3) {
        const std::uint32_t n = t0[in[0]] | t1[in[1]] | t2[in[2]] | t3[in[3]];
        if (n & kNotADigit)
            return std::nullopt;
        o[0] = std::uint8_t(n >> 16);
        o[1] = std::uint8_t(n >> 8);
        o[2] = std::uint8_t(n);
    }
    const std::uint32_t n = t0[in[0]] | t1[in[1]] | (padding == 2 ? 0 : t2[in[2]]) | (padding >= 1 ? 0 : t3[in[3]]);
    if (n & kNotADigit)
        return std::nullopt;
    // The bits below the last whole byte must be zero, so every byte string has one form.
    if ((padding == 2 && (n & 0xFFFF) != 0) || (padding == 1 && (n & 0xFF) != 0))
        return std::nullopt;
    o[0] = std::uint8_t(n >> 16);
    if (padding < 2)
        o[1] = std::uint8_t(n >> 8);
    if (padding < 1)
        o[2] = std::uint8_t(n);
    return out;
}

std::string base64url(std::span<const std::uint8_t> bytes)
{
    std::string text = base64(bytes);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

Json number(double value)
{
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kExactIntegers &&
        !(value == 0 && std::signbit(value)))
        return Json(std::int64_t(value));
    return Json(value);
}

Json date(WireDate value)
{
    return number(millisecondsOf(value));
}

WireResult<bool> requireBool(const Json& object, std::string_view key)
{
    return decoding(strictjson::requireBool(object, key));
}

WireResult<std::int64_t> requireInt(const Json& object, std::string_view key)
{
    return decoding(strictjson::requireInt(object, key));
}

WireResult<std::uint32_t> requireUInt32(const Json& object, std::string_view key)
{
    return unsignedMember<std::uint32_t>(object, key);
}

WireResult<std::uint16_t> requireUInt16(const Json& object, std::string_view key)
{
    return unsignedMember<std::uint16_t>(object, key);
}

WireResult<double> requireDouble(const Json& object, std::string_view key)
{
    auto d = decoding(strictjson::requireDouble(object, key));
    if (d && !std::isfinite(*d))
        return std::unexpected(decodingFailure(strictjson::wrongType(key, "a number")));
    return d;
}

WireResult<std::optional<double>> optionalDouble(const Json& object, std::string_view key)
{
    return strictjson::optionalMember(object, key, requireDouble);
}

WireResult<std::string> requireString(const Json& object, std::string_view key)
{
    return decoding(strictjson::requireString(object, key));
}

WireResult<std::optional<std::string>> optionalString(const Json& object, std::string_view key)
{
    return decoding(strictjson::optionalString(object, key));
}

namespace {

// The member's text, not copied, and what `convert` makes of it; none fails naming `expected`.
template <typename Convert>
auto convertedText(const Json& object, std::string_view key, std::string_view expected, Convert convert)
    -> WireResult<typename std::invoke_result_t<Convert, const std::string&>::value_type>
{
    auto text = decoding(strictjson::requireText(object, key));
    if (!text)
        return std::unexpected(text.error());
    auto value = convert(**text);
    if (!value)
        return std::unexpected(decodingFailure(strictjson::wrongType(key, expected)));
    return std::move(*value);
}

} // namespace

WireResult<Bytes> requireBytes(const Json& object, std::string_view key)
{
    return convertedText(object, key, "padded Base64 text", [](const std::string& text) { return fromBase64(text); });
}

WireResult<std::optional<Bytes>> optionalBytes(const Json& object, std::string_view key)
{
    return strictjson::optionalMember(object, key, requireBytes);
}

WireResult<QUuid> requireUuid(const Json& object, std::string_view key)
{
    return convertedText(object, key, "a UUID", [](const std::string& text) { return parseUuid(text); });
}

WireResult<WireDate> requireDate(const Json& object, std::string_view key)
{
    auto ms = requireDouble(object, key);
    if (!ms)
        return std::unexpected(ms.error());
    return wireDateFromMilliseconds(*ms);
}

WireResult<std::optional<WireDate>> optionalDate(const Json& object, std::string_view key)
{
    return strictjson::optionalMember(object, key, requireDate);
}

WireResult<const Json*> requireObject(const Json& object, std::string_view key)
{
    return decoding(strictjson::requireObject(object, key));
}

WireResult<const Json*> optionalObject(const Json& object, std::string_view key)
{
    if (!member(object, key))
        return static_cast<const Json*>(nullptr);
    return requireObject(object, key);
}

WireResult<const Json*> requireArray(const Json& object, std::string_view key)
{
    return decoding(strictjson::requireArray(object, key));
}

WireResult<CaseMember> oneCase(const Json& value, std::span<const std::string_view> cases, std::string_view typeName)
{
    if (!value.is_object())
        return std::unexpected(decodingError(typeName, "Expected an object."));
    const auto found = strictjson::findOneCase(value, cases);
    if (!found)
        return std::unexpected(decodingError(typeName, kOneKeyMessage));
    if (!found->value->is_object())
        return std::unexpected(
            decodingError(typeName, fmt::format("Expected an object for case \"{}\".", found->name)));
    return CaseMember{found->name, found->value};
}

WireError decodingError(std::string_view typeName, std::string_view detail)
{
    // The one-key failure keeps its exact wording; other details name the type read.
    if (detail == kOneKeyMessage)
        return {WireError::Kind::decoding, std::string(kOneKeyMessage)};
    return {WireError::Kind::decoding, fmt::format("{}: {}", typeName, detail)};
}

} // namespace cairnwire::WireJSON
