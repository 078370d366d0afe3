/*
 * Serialises a value tree in two passes. The first counts the objects, because the width of every
 * object reference must be known before a container is written; the second appends each object and
 * records its byte offset. Containers leave zeroed slots for their references and fill them in as
 * their children are written. Finishing adds the offset table and the trailer, through which a
 * reader finds the root.
 */
#include "Orvane/devices/BinaryPropertyList.h"

#include <QString>

#include <algorithm>

namespace orvane {
namespace {

void putBigEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

int bytesFor(std::uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFULL)
        return 4;
    return 8;
}

int log2Of(int bytes)
{
    return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3;
}

class Writer {
public:
    explicit Writer(const PlistValue& root)
    {
        count(root);
        refSize_ = bytesFor(objectCount_);
        out_ = "bplist00";
        write(root);
    }

    // Moves the buffer out, so it can be called once per Writer.
    std::string finish()
    {
        const std::uint64_t tableOffset = out_.size();
        std::uint64_t largest = 0;
        for (auto o : offsets_)
            largest = std::max(largest, o);
        const int offsetSize = bytesFor(largest);
        for (auto o : offsets_)
            putBigEndian(out_, o, offsetSize);
        out_.append(6, '\0');
        out_.push_back(char(offsetSize));
        out_.push_back(char(refSize_));
        putBigEndian(out_, offsets_.size(), 8);
        putBigEndian(out_, 0, 8); // the root is object 0
        putBigEndian(out_, tableOffset, 8);
        return std::move(out_);
    }

private:
    // Objects are numbered depth first: a container, then its keys, then its values.
    void count(const PlistValue& v)
    {
        ++objectCount_;
        if (auto* a = std::get_if<PlistValue::Array>(&v.value))
            for (const auto& item : *a)
                count(item);
        if (auto* d = std::get_if<PlistValue::Dictionary>(&v.value)) {
            // Each key is written as a string object of its own, so {"a": 1} counts 3: the
            // dictionary, the key and the value. Equal strings are not merged. The count must
            // match what write() emits, or refSize_ could be too narrow.
            objectCount_ += d->size();
            for (const auto& [key, item] : *d)
                count(item);
        }
    }

    // The low four bits hold lengths up to 14; 15 means that an integer object with the length
    // follows. An ASCII string of 20 characters starts 0x5F 0x10 0x14.
    void marker(int type, std::size_t length)
    {
        if (length < 15) {
            out_.push_back(char((type << 4) | int(length)));
        } else {
            out_.push_back(char((type << 4) | 0xF));
            writeInteger(std::int64_t(length));
        }
    }

    // Negative values take all 8 bytes in two's complement, since the format reads the shorter
    // widths as unsigned.
    void writeInteger(std::int64_t v)
    {
        const int bytes = v < 0 ? 8 : bytesFor(std::uint64_t(v));
        out_.push_back(char(0x10 | log2Of(bytes)));
        putBigEndian(out_, std::uint64_t(v), bytes);
    }

    // Returns the object number.
    std::uint64_t write(const PlistValue& v)
    {
        const std::uint64_t number = offsets_.size();
        offsets_.push_back(out_.size());
        if (auto* i = std::get_if<std::int64_t>(&v.value)) {
            writeInteger(*i);
        } else if (auto* s = std::get_if<std::string>(&v.value)) {
            writeString(*s);
        } else if (auto* a = std::get_if<PlistValue::Array>(&v.value)) {
            marker(0xA, a->size());
            // A position is kept, not a pointer, because writing the children grows out_ and may
            // move its storage.
            const std::size_t refs = reserveRefs(a->size());
            for (std::size_t k = 0; k < a->size(); ++k)
                setRef(refs, k, write((*a)[k]));
        } else if (auto* d = std::get_if<PlistValue::Dictionary>(&v.value)) {
            marker(0xD, d->size());
            const std::size_t refs = reserveRefs(2 * d->size());
            for (std::size_t k = 0; k < d->size(); ++k)
                setRef(refs, k, write(PlistValue((*d)[k].first)));
            // Value references follow all the key references: with 3 pairs, value 0 goes in slot
            // 3.
            for (std::size_t k = 0; k < d->size(); ++k)
                setRef(refs, d->size() + k, write((*d)[k].second));
        }
        return number;
    }

    void writeString(const std::string& s)
    {
        const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
        if (ascii) {
            marker(0x5, s.size());
            out_ += s;
            return;
        }
        const std::u16string units = QString::fromStdString(s).toStdU16String();
        // The length counts UTF-16 units, not bytes or characters, so a surrogate pair counts as
        // 2.
        marker(0x6, units.size());
        for (char16_t u : units)
            putBigEndian(out_, u, 2);
    }

    std::size_t reserveRefs(std::size_t n)
    {
        const std::size_t at = out_.size();
        out_.append(n * std::size_t(refSize_), '\0');
        return at;
    }

    void setRef(std::size_t at, std::size_t index, std::uint64_t object)
    {
        for (int i = 0; i < refSize_; ++i)
            out_[at + index * refSize_ + i] = char((object >> (8 * (refSize_ - 1 - i))) & 0xFF);
    }

    std::uint64_t objectCount_ = 0;
    int refSize_ = 1;
    std::string out_;
    std::vector<std::uint64_t> offsets_;
};

} // namespace

std::string binaryPropertyList(const PlistValue& root)
{
    return Writer(root).finish();
}

} // namespace orvane
