// The GTK host in a real window (the test runs under its own Xvfb display): the bridge as the
// page sees it, and posted work.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support/temp_dir.hpp"
#include "window/host.hpp"

namespace ql {
namespace {

// Turns a lambda into a BoundOperation through std::function, so every bind call below takes the
// same argument type.
BoundOperation operation(std::function<Result<json::OutValue>(const json::Value&)> fn) {
  return fn;
}

class GtkHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Title, width, height, a browser data folder inside the temporary directory, and an empty
    // last setting.
    auto created = createHostWindow({"Prueba", 960, 600, dir.path("browser"), {}});
    ASSERT_TRUE(created) << created.error().message();
    host = std::move(*created);
  }
  // Declared before host, so the host is destroyed first and its data folder still exists while it
  // shuts down.
  test::TempDir dir;
  std::unique_ptr<HostWindow> host;
};

// The page checks the bridge before any of its own scripts could have changed it, calls every
// kind of operation, reloads itself and checks again; a data: frame (another origin) tries to
// reach the operations. Everything it sees arrives through "report".
constexpr const char* kPage = R"HTML(<!doctype html><html><head><script>
const seen = {first: typeof window.echo};
const finish = (extra) => report(JSON.stringify(Object.assign(seen, extra)));
async function run() {
  if (window.name === 'reloaded') { finish({afterReload: typeof window.echo}); return; }
  seen.echo = await echo('hola');
  seen.record = await record();
  seen.nothing = await nothing();
  try { await refuse(); } catch (e) { seen.refused = e; seen.refusedType = typeof e; }
  try { await echo(); } catch (e) { seen.noArgs = String(e); }
  try { await echo(5); } catch (e) { seen.wrongType = String(e); }
  let order = [];
  await Promise.all([echo('a').then(v => order.push(v)), echo('b').then(v => order.push(v))]);
  seen.order = order.join('');
  window.addEventListener('message', (event) => {
    seen.frame = event.data;
    window.name = 'reloaded';
    report(JSON.stringify(seen)).then(() => location.reload());
  });
  document.body.insertAdjacentHTML('beforeend', '<iframe src="' + frameUrl + '"></iframe>');
}
const frameScript = `<script>
  const r = {echoInFrame: typeof window.echo};
  try { parent.echo('x'); r.parentCall = 'allowed'; } catch (e) { r.parentCall = 'blocked'; }
  try {
    window.webkit.messageHandlers.quillmoor.postMessage(JSON.stringify(
        {token: 'guess', doc: 'd', seq: 1, name: 'report', args: ['forged']}));
    r.forged = 'sent';
  } catch (e) { r.forged = 'no handler'; }
  parent.postMessage(r, '*');
</` + 'script>';
const frameUrl = 'data:text/html,' + encodeURIComponent(frameScript);
window.addEventListener('load', run);
</script></head><body></body></html>)HTML";

TEST_F(GtkHostTest, BridgeAsThePageSeesIt) {
  std::vector<json::Value> reports;
  // Fixed messages matching the page's two bad calls, echo() and echo(5), so the page's rejection
  // text can be compared exactly.
  ASSERT_TRUE(host->bindOperation("echo", operation([](const json::Value& args) -> Result<json::OutValue> {
    if (args.size() != 1) return fail("expected 1 argument(s), got 0");
    if (!args[0].is_string()) return fail("json: argument 1: expected string, got number");
    return json::OutValue(args[0].get<std::string>());
  })));
  ASSERT_TRUE(host->bindOperation("record", operation([](const json::Value&) -> Result<json::OutValue> {
    return json::OutValue::parse(R"({"title":"Quillmoor","news":null})");
  })));
  ASSERT_TRUE(host->bindOperation("nothing", operation([](const json::Value&) -> Result<json::OutValue> {
    return json::OutValue(nullptr);
  })));
  ASSERT_TRUE(host->bindOperation("refuse", operation([](const json::Value&) -> Result<json::OutValue> {
    return fail("espera a que termine la actualización");
  })));
  // Collects every report the page sends; text that is not JSON parses to a discarded value
  // instead of throwing.
  ASSERT_TRUE(host->bindOperation("report", operation([&](const json::Value& args) -> Result<json::OutValue> {
    if (!args[0].is_string()) return json::OutValue(nullptr);
    auto parsed = json::Value::parse(args[0].get<std::string>(), nullptr, false);
    reports.push_back(parsed);
    // The loop ends on the post-reload report, or early on an unparseable one, so the test can
    // fail instead of waiting.
    if (parsed.is_discarded() || parsed.contains("afterReload")) host->quitMessageLoop();
    return json::OutValue(nullptr);
  })));
  host->loadPage(kPage);
  // Blocks until a report operation calls quitMessageLoop.
  host->runMessageLoop();

  // Exactly two reports: the first run's and the one after reload; a third would be the frame's
  // forged call.
  ASSERT_EQ(reports.size(), 2u) << (reports.empty() ? "" : reports[0].dump());
  const json::Value& first = reports[0];
  EXPECT_EQ(first["first"], "function");
  EXPECT_EQ(first["echo"], "hola");
  // After reparsing, the object dumps with news before title, not in the order the operation built
  // it.
  EXPECT_EQ(first["record"].dump(), R"({"news":null,"title":"Quillmoor"})");
  EXPECT_TRUE(first["nothing"].is_null());
  EXPECT_EQ(first["refused"], "espera a que termine la actualización");
  // The rejection value reaches the page as a plain string, not an Error object.
  EXPECT_EQ(first["refusedType"], "string");
  EXPECT_EQ(first["noArgs"], "expected 1 argument(s), got 0");
  EXPECT_EQ(first["wrongType"], "json: argument 1: expected string, got number");
  // Both calls are in flight together, and echo('a') settled first.
  EXPECT_EQ(first["order"], "ab");
  // The frame gets no functions, cannot call the page's, and its forged message is dropped
  // (the only reports are the page's two).
  EXPECT_EQ(first["frame"]["echoInFrame"], "undefined");
  EXPECT_EQ(first["frame"]["parentCall"], "blocked");
  // The frame's postMessage call itself succeeds; the host drops it because its token does not
  // match.
  EXPECT_EQ(first["frame"]["forged"], "sent");
  // The functions are installed again for the reloaded page before its own script runs.
  EXPECT_EQ(reports[1]["afterReload"], "function");
}

TEST_F(GtkHostTest, PostedWorkRunsLaterInPostingOrderFromAnyThread) {
  static constexpr int kPerThread = 200;
  std::vector<int> ran;  // touched on the UI thread only
  std::vector<std::thread> threads;
  std::atomic<int> finished = 0;
  bool nestedRanInline = false;
  bool nestedRan = false;
  // The first task runs inside the loop; the task it posts must wait its turn, so nestedRanInline
  // records false.
  host->postToUiThread([&] {
    host->postToUiThread([&] { nestedRan = true; });
    nestedRanInline = nestedRan;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i)
          host->postToUiThread([&ran, t, i] { ran.push_back(t * kPerThread + i); });
        // Only the second thread to finish sees 2, after both have posted all their tasks, so the
        // quit task is queued behind all 400.
        if (++finished == 2) host->postToUiThread([&] { host->quitMessageLoop(); });
      });
  });
  host->runMessageLoop();
  // The threads are started inside the loop, so they can only be joined once it has returned.
  for (auto& t : threads) t.join();

  EXPECT_TRUE(nestedRan);
  EXPECT_FALSE(nestedRanInline);
  ASSERT_EQ(ran.size(), 2u * kPerThread);
  // Holds the next expected value for each thread: 0 for thread 0 and 200 for thread 1. v /
  // kPerThread picks the thread, so 205 belongs to thread 1, which must then be at 205.
  int next[2] = {0, kPerThread};
  for (int v : ran) {
    int t = v / kPerThread;
    EXPECT_EQ(v, next[t]++);
  }

  bool late = false;
  host->postToUiThread([&] { late = true; });
  // This task was posted after the loop ended, and destroying the host afterwards must not run it
  // either.
  host->runMessageLoop();  // the loop has ended; nothing runs any more
  host.reset();
  EXPECT_FALSE(late);
}

}  // namespace
}  // namespace ql
