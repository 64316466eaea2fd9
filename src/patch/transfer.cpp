// Whole-file downloads, copies and hashing. Whatever is written goes to "<target>.part" first
// and takes the target's place only once it is complete, closed without error and (for
// downloads) proven by its digest.
#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "patch/paths.hpp"
#include "patch/stream.hpp"
#include "platform/fs.hpp"
#include "platform/sha256.hpp"

namespace ql {

namespace {

// Removes a partial file that must not be continued, and hands back why.
Status discard(const std::string& part, const Error& why) {
  (void)platform::removeFile(part);
  return std::unexpected(why);
}

Result<std::string> hashOpenFile(platform::File& file, const writerFunc& progress) {
  platform::Sha256 sha;
  auto copied = stream::pump(file, [&](const char* data, std::size_t n) -> Status {
    sha.update(data, n);
    progress.Write(data, n);
    return ok;
  });
  if (!copied) return std::unexpected(copied.error());
  return toHex(sha.finish());
}

}  // namespace

Status Patcher::download(const std::string& group, const FileEntry& entry,
                         const writerFunc& progress, const std::string& dest) {
  auto response = client->get(fileUrl(cfg.PatchURL, group, entry.Path));
  if (!response) return std::unexpected(response.error());
  platform::HttpResponse& body = **response;
  if (body.status() != 200) return fail(strf("%s: HTTP %d", entry.Path, body.status()));

  if (auto made = platform::makeDirs(platform::parentPath(dest)); !made) return made;
  const std::string part = dest + ".part";
  auto file = platform::File::open(part, platform::File::Mode::ReadWriteTruncate);
  if (!file) return std::unexpected(file.error());

  platform::Sha256 sha;
  auto copied = stream::pump(body, [&](const char* data, std::size_t n) -> Status {
    if (auto w = file->write(data, n); !w) return w;
    sha.update(data, n);
    progress.Write(data, n);
    return ok;
  });
  // A close that fails may have lost the last bytes: such a file is never complete.
  auto closed = file->close();
  if (!copied) return discard(part, copied.error());
  if (!closed) return discard(part, closed.error());

  if (toHex(sha.finish()) != entry.SHA256)
    return discard(part, Error(strf("%s: hash mismatch", entry.Path)));
  return replaceFile(part, dest);
}

Status copyFile(const std::string& source, const std::string& dest) {
  auto in = platform::File::open(source, platform::File::Mode::Read);
  if (!in) return std::unexpected(in.error());
  if (auto made = platform::makeDirs(platform::parentPath(dest)); !made) return made;
  const std::string part = dest + ".part";
  auto out = platform::File::open(part, platform::File::Mode::ReadWriteTruncate);
  if (!out) return std::unexpected(out.error());

  auto copied = stream::pump(
      *in, [&](const char* data, std::size_t n) -> Status { return out->write(data, n); });
  auto closed = out->close();
  if (!copied) return discard(part, copied.error());
  if (!closed) return discard(part, closed.error());
  return replaceFile(part, dest);
}

Status replaceFile(const std::string& from, const std::string& to) {
  // The rename replaces the target in one step, so the target is never missing in between;
  // when it refuses (a system that cannot rename over an existing file), delete and retry.
  if (platform::renameFile(from, to)) return ok;
  (void)platform::removeFile(to);
  return platform::renameFile(from, to);
}

Result<std::string> hashFileProgress(const std::string& path, const writerFunc& progress) {
  auto file = platform::File::open(path, platform::File::Mode::Read);
  if (!file) return std::unexpected(file.error());
  return hashOpenFile(*file, progress);
}

Result<std::string> hashFile(const std::string& path) {
  return hashFileProgress(path, {});
}

std::string sizeText(std::int64_t bytes) {
  constexpr std::int64_t kMiB = 1048576, kGiB = 1073741824;
  if (bytes < kGiB) return strf("%lld MB", bytes / kMiB);
  return strf("%.1f GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
}

}  // namespace ql
