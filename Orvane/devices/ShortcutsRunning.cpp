/*
 * Runs the shortcuts tool and reads its answers. Each call goes through runShortcutsTool, which
 * gives text only when the tool is executable, succeeds and prints valid UTF-8. The listing is
 * parsed into a set of names, which the existence check searches. ShortcutsRunning::over bundles
 * these functions as callbacks bound to one tool.
 */
#include "Orvane/devices/ShortcutsRunning.h"

#include <QStringDecoder>

namespace orvane {

std::optional<std::string> runShortcutsTool(ShortcutsTool& tool, const std::vector<std::string>& arguments)
{
    if (!tool.isExecutable())
        return std::nullopt;
    const ProcessResult result = tool.invoke(arguments);
    if (!result.succeeded())
        return std::nullopt;
    // Stateless: a sequence cut off at the end is an error, not something held for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(result.standardOutput.data(), qsizetype(result.standardOutput.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text.toStdString();
}

std::set<std::string> parseShortcutListing(std::string_view listing)
{
    std::set<std::string> names;
    std::size_t start = 0;
    // Start may equal the size, which ends the walk cleanly: "A\n" gives "A", then an empty piece
    // at 2 that is dropped, and start becomes 3.
    while (start <= listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos)
            end = listing.size();
        std::string_view piece = listing.substr(start, end - start);
        start = end + 1;
        // Empty pieces are dropped before trimming: a line of blanks is one name, the empty one.
        if (piece.empty())
            continue;
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        names.insert(first == std::string_view::npos ? std::string()
                                                     : std::string(piece.substr(first, last - first + 1)));
    }
    return names;
}

std::set<std::string> listShortcuts(ShortcutsTool& tool)
{
    // A failed listing gives an empty set, just as a listing without names does.
    return parseShortcutListing(runShortcutsTool(tool, {"list"}).value_or(std::string()));
}

bool shortcutExists(ShortcutsTool& tool, std::string_view name)
{
    auto out = runShortcutsTool(tool, {"list"});
    if (!out)
        return false;
    return parseShortcutListing(*out).contains(std::string(name));
}

ShortcutsRunning ShortcutsRunning::over(ShortcutsTool& tool)
{
    // The callbacks hold the tool by reference, so it must outlive the returned object.
    ShortcutsRunning r;
    r.exists = [&tool](const std::string& name) { return shortcutExists(tool, name); };
    r.run = [&tool](const std::string& name) {
        // The name is looked up first, so an unlisted shortcut is never started; a successful run
        // therefore invokes the tool twice.
        return shortcutExists(tool, name) && runShortcutsTool(tool, {"run", name}).has_value();
    };
    r.names = [&tool] { return listShortcuts(tool); };
    return r;
}

} // namespace orvane
