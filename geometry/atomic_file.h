// Files replaced whole: the bytes go to a temporary beside the target, are
// synced and only then renamed over it, so a full disk or a crash leaves
// either the old file or the new one, never a part, and no temporary behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cvl {

// A complete temporary waiting to replace `target`.
struct StagedFile {
    std::filesystem::path temporary;
    std::filesystem::path target;
};

// The cause of a failed file operation, short and in Spanish ("disco lleno",
// "sin permiso", ...), from an errno value.
std::string fileErrorText(int error);

// Writes `bytes` to a new temporary in the target's folder and syncs it.
// Throws "No se puede escribir: " + target + " (" + cause + ")"; on failure no
// temporary is left.
StagedFile stageFile(const std::filesystem::path& target, std::string_view bytes);

// Renames the temporary over its target and syncs the folder, so the new
// name survives a power cut. Throws as stageFile and removes the temporary.
void commitFile(const StagedFile& file);

// Removes a temporary that will not be committed.
void discardFile(const StagedFile& file) noexcept;

// stageFile and commitFile in one; throws as they do.
void replaceFile(const std::filesystem::path& target, std::string_view bytes);

// As replaceFile, for callers that report a flag: the message replaceFile
// would throw, empty on success.
std::string tryReplaceFile(const std::filesystem::path& target, std::string_view bytes);

// "No se puede escribir: " + target + " (" + cause + ")", the message of
// every failed write.
std::string writeFailureText(const std::filesystem::path& target, const std::string& cause);

} // namespace cvl
