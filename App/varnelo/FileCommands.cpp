/*
 * Runs the commands that move file contents or change items: download, decrypt, upload, update,
 * icon and delete. Words and options are checked first, then files are read, and only then does a
 * request start, so a usage mistake costs no transfer. Requests are awaited through the session,
 * whose exit code is passed back, and an output file is written only once its bytes are complete.
 */
#include "Commands.h"
#include "FileBytes.h"
#include "RecordJson.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "ApiClient/V1/Result/ExceptionText.h"

#include <cctype>
#include <cstdio>

using namespace Tessaly::Varnelo::ApiClient::V1;

namespace {

// Called before the download or decryption starts, so a missing -o or an unwritable target fails
// early. The reference points into the session's options and stays valid as long as they do.
const std::string& Output(const ToolOptions& options) {
    if (!options.output) throw UsageError(options.command + " needs -o OUT");
    CheckWritable(*options.output);
    return *options.output;
}

void NeedWords(const ToolOptions& options, std::size_t count, const char* what) {
    if (options.arguments.size() != count) throw UsageError(options.command + " takes " + what);
}

ItemType KindOf(const ToolOptions& options) {
    if (!options.type) throw UsageError("upload needs --type character|environment|prop");
    std::string lower = *options.type;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes. "PROP" becomes "prop" before the lookup.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto kind = FindItemType(lower)) return *kind;
    throw UsageError("--type must be character, environment or prop");
}

int Download(ToolSession& session) {
    const ToolOptions& options = session.Options();
    NeedWords(options, 1, "FILE_ID -o OUT");
    const std::string& out = Output(options);
    // Built straight from the token option, or from an empty string without one, whereas the
    // commands that change items go through session.ApiClient().
    VarneloApiClient client(options.token.value_or(""));
    auto handle = client.FetchFileAsync(options.arguments[0]);
    ProgressBar bar("download");
    int code = session.Await(handle, &bar);
    // On failure the target is left untouched, since it is opened only here.
    if (code == ExitCode::Success) WriteFileBytes(out, handle->Result());
    return code;
}

int Decrypt(ToolSession& session) {
    const ToolOptions& options = session.Options();
    NeedWords(options, 1, "PATH -o OUT");
    const std::string& out = Output(options);
    auto setting = session.Manager().DefaultSetting();
    if (!setting) throw std::runtime_error("no settings with a file password (use --settings FILE)");
    std::vector<std::uint8_t> file = ReadFileBytes(options.arguments[0]);
    // Overwrites the buffer, not the source file. The input has been read in full by now, so PATH
    // and OUT may name the same file.
    BinaryDecrypter(setting->FileDecryptPassword).DecryptInPlace(file);
    WriteFileBytes(out, file);
    return ExitCode::Success;
}

int Upload(ToolSession& session, const std::shared_ptr<Callbacks<PostItemId>>& handle) {
    ProgressBar bar("upload");
    int code = session.Await(handle, &bar);
    if (code == ExitCode::Success) std::printf("%s\n", RecordJson::Of(handle->Result()).c_str());
    return code;
}

// For requests that complete without a value: there is nothing to print, and the exit code is the
// whole outcome.
int Replace(ToolSession& session, const std::shared_ptr<Callbacks<>>& handle) {
    ProgressBar bar("upload");
    return session.Await(handle, &bar);
}

// Keeps only the last path component: "models/cat.bin" is sent as "cat.bin".
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace

int RunFileCommand(ToolSession& session, bool& handled) {
    const ToolOptions& options = session.Options();
    const std::string& command = options.command;
    handled = true;
    if (command == "download") return Download(session);
    if (command == "decrypt") return Decrypt(session);
    if (command == "upload") {
        NeedWords(options, 1, "PATH --type KIND");
        // Resolved before the client is made and the file is read, so a bad --type is reported
        // first.
        ItemType kind = KindOf(options);
        auto client = session.ApiClient();
        auto payload = ReadFileBytes(options.arguments[0]);
        return Upload(session, client->PostItemAsync(payload, FileName(options.arguments[0]), kind));
    }
    if (command == "update" || command == "icon") {
        NeedWords(options, 2, "ITEM_ID PATH");
        auto client = session.ApiClient();
        const std::string& item = options.arguments[0];
        auto payload = ReadFileBytes(options.arguments[1]);
        std::string name = FileName(options.arguments[1]);
        // The two calls take their arguments in different orders: item then payload for an update,
        // payload then item for an icon.
        return Replace(session, command == "update" ? client->UpdateItemAsync(item, payload, name)
                                                    : client->UpdateItemIconAsync(payload, item, name));
    }
    if (command == "delete") {
        NeedWords(options, 1, "ITEM_ID");
        return session.Await(session.ApiClient()->DeleteItemAsync(options.arguments[0]));
    }
    // Tells RunCommand to try the next group; the Success below is then ignored.
    handled = false;
    return ExitCode::Success;
}
