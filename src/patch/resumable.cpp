// Resumable downloads of the large base files: the partial file survives broken connections,
// attempts and launcher runs, and its size is where the next request continues.
#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "patch/paths.hpp"
#include "patch/stream.hpp"
#include "platform/fs.hpp"

namespace ql {

namespace {

// With a pause of 2 × attempt seconds before every attempt but the first, eight attempts wait 2 +
// 4 + … + 14 = 56 seconds in all.
constexpr int kAttempts = 8;

// The partial file's size, 0 when it cannot be queried (most often: it does not exist yet).
std::int64_t partialSize(const std::string& part) {
  auto info = platform::statFile(part);
  return (info && info->has_value()) ? (*info)->size : 0;
}

}  // namespace

Status Patcher::downloadResumable(const FileEntry& entry, const std::string& dest,
                                  const writerFunc& progress) {
  const std::string url = fileUrl(cfg.PatchURL, "base", entry.Path);
  if (auto made = platform::makeDirs(platform::parentPath(dest)); !made) return made;
  const std::string part = dest + ".part";
  Status last = ok;

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) env.sleep(std::chrono::seconds(2 * attempt));

    // A partial file longer than the entry cannot be continued, so it is deleted and the request
    // starts again from byte 0.
    std::int64_t offset = partialSize(part);
    if (offset > entry.Size) {
      (void)platform::removeFile(part);
      offset = 0;
    }
    // An empty entry is always fetched; when the partial file already holds exactly Size bytes, no
    // request is made and it goes straight to the size and digest checks.
    if (entry.Size == 0 || offset < entry.Size) {
      if (auto fetched = fetchRange(url, part, offset, progress); !fetched) {
        // A 416 reply means the offset was refused; deleting the partial file makes the next
        // attempt ask for the whole file.
        if (fetched.error().is(errNotContinued)) (void)platform::removeFile(part);
        last = fetched;
        continue;
      }
    }

    auto info = platform::statFile(part);
    if (!info) {
      last = std::unexpected(info.error());
      continue;
    }
    const std::int64_t present = info->has_value() ? (*info)->size : 0;
    // The partial file is kept here, so the next attempt continues from the bytes it already
    // holds.
    if (present != entry.Size) {
      last = fail(strf("%s: llegaron %lld de %lld bytes", entry.Path, present, entry.Size));
      continue;
    }

    auto digest = hashFile(part);
    // A failure to read the file for hashing ends the download at once, with no further attempt.
    if (!digest) return std::unexpected(digest.error());
    if (*digest == entry.SHA256) return replaceFile(part, dest);
    (void)platform::removeFile(part);
    last = fail(strf("%s: el archivo llegó dañado", entry.Path));
  }
  return last;
}

Status Patcher::fetchRange(const std::string& url, const std::string& partPath, std::int64_t offset,
                           const writerFunc& progress) {
  platform::HttpHeaders headers;
  if (offset > 0) headers.emplace_back("Range", strf("bytes=%lld-", offset));
  auto response = client->get(url, headers);
  if (!response) return std::unexpected(response.error());
  platform::HttpResponse& body = **response;

  platform::File::Mode mode;
  // A 206 counts only when a range was asked for. A 200 means the server sent the whole file: with
  // offset 500, a 200 reply rewrites the partial file from its start.
  if (body.status() == 206 && offset > 0) {
    mode = platform::File::Mode::WriteAppend;  // the server continues the file
  } else if (body.status() == 200) {
    mode = platform::File::Mode::WriteTruncate;  // the whole file again, from its start
  } else if (body.status() == 416) {
    return std::unexpected(errNotContinued);
  } else {
    return fail(strf("%s: HTTP %d", url, body.status()));
  }

  auto file = platform::File::open(partPath, mode);
  if (!file) return std::unexpected(file.error());
  auto copied = stream::pump(body, [&](const char* data, std::size_t n) -> Status {
    if (auto w = file->write(data, n); !w) return w;
    progress.Write(data, n);
    return ok;
  });
  // The file is closed whether or not the copy failed; a copy error is returned before a close
  // error.
  auto closed = file->close();
  if (!copied) return copied;
  return closed;
}

}  // namespace ql
