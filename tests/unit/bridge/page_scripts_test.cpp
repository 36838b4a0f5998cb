/*
 * Tests `render_template` and `build_page_script_list`, which produce the scripts a web view runs
 * in its page. The template tests trace how fields are filled over the text produced so far, in
 * order, and how JSON values are written as escaped `JSON.parse` calls. The `PageScriptList`
 * fixture renders the IPC protocol script once from `kKey`, then builds lists from a `ListConfig`
 * and two service-set scripts. Those tests check the list's layout and flags, that no placeholder
 * is left, how labels are written, that the key appears in one place only, and how the URL form
 * and scheme are rendered. The last test hands the rendered list and its expectations as JSON to
 * the `kHarness` script under node, which runs the scripts and checks the resulting internals
 * object.
 */
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

#include "bridge/template_render.h"
#include "common/missing_tool.h"
#include "embedded_text.h"
#include "node_run.h"

namespace orvel::bridge {
namespace {

// ---- template rendering
// ---------------------------------------------------------------------------

TEST(TemplateRender, WritesJsonValuesAsEscapedJsonParseCalls) {
  // One value to render, paired with the exact text expected in place of the `__TEMPLATE_v__`
  // placeholder.
  struct Case {
    nlohmann::json value;
    std::string expected;
  };
  // Each value is first dumped as JSON, then put in a single-quoted JavaScript literal. For
  // example, "line\nbreak" dumps to `"line\nbreak"` with one backslash. The literal doubles that
  // backslash, so the page's string value is the JSON text again.
  const std::vector<Case> cases = {
      {"windows", R"(JSON.parse('"windows"'))"},
      {nlohmann::json{{"pattern", "brownfield"}}, R"(JSON.parse('{"pattern":"brownfield"}'))"},
      // The JSON text's own escapes get a second backslash, the quote of the literal one.
      {R"(it's a \ "q")", R"(JSON.parse('"it\'s a \\\\ \\"q\\""'))"},
      {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},
      {"", R"(JSON.parse('""'))"},
  };
  // Each case renders a template with a single field named `v`, so only that field's text differs
  // between cases.
  for (const Case& c : cases) {
    const auto field = TemplateField::json("v", c.value);
    // `json()` can fail (see the next test), so the field is checked before `value()` is read.
    ASSERT_TRUE(field.ok());
    const std::array fields{field.value()};
    EXPECT_EQ(render_template("x = __TEMPLATE_v__;", fields), "x = " + c.expected + ";");
  }
}

TEST(TemplateRender, RefusesTextsTheJsonWriterCannotWrite) {
  // A lone 0xFF byte is not valid UTF-8. nlohmann's writer refuses to dump it, so `json()` reports
  // failure instead of yielding a field.
  EXPECT_FALSE(TemplateField::json("v", std::string("\xFF")).ok());
}

// Trace for the first template. Filling `first` replaces both of its occurrences with a text that
// holds `__RAW_second__` and `__RAW_first__`; the inserted `__RAW_first__` is not rescanned.
// Filling `second` then replaces all three `__RAW_second__`, including the one `first` brought in.
TEST(TemplateRender, FillsFieldsInOrderOverTheTextProducedSoFar) {
  // Every occurrence is replaced; a raw text is inserted as it is; a placeholder that an earlier
  // field brings in is filled by a later field, but not the other way round; a replacement that
  // holds its own placeholder is not scanned again.
  const std::array fields{
      TemplateField::raw("first", "[__RAW_second__ __RAW_first__ 'a\\b']"),
      TemplateField::raw("second", "<__RAW_first__>"),
      TemplateField::raw("unused", "never"),
  };
  // The `<__RAW_first__>` that `second` inserts stays unfilled, because `first` has already run.
  // The `'a\\b'` in the raw text is kept byte for byte, with no escaping.
  EXPECT_EQ(render_template("__RAW_first__|__RAW_second__|__RAW_first__", fields),
            "[<__RAW_first__> __RAW_first__ 'a\\b']|<__RAW_first__>|"
            "[<__RAW_first__> __RAW_first__ 'a\\b']");
  // The first text in `__RAW_firs__` is not a whole placeholder. The scan finds `__RAW_first__`
  // starting at offset 10 and replaces only that, leaving `__RAW_firs` before it and `t__` after
  // it.
  EXPECT_EQ(render_template("__RAW_firs__RAW_first__t__", fields),
            "__RAW_firs[<__RAW_first__> __RAW_first__ 'a\\b']t__");
  // A field with no placeholder in the text, such as `unused`, leaves no trace.
  EXPECT_EQ(render_template("no placeholder", fields), "no placeholder");
}

// ---- the page script list
// -------------------------------------------------------------------------

constexpr std::string_view kKey = "Zk.-:+=^!/*?&<>()[]{";  // Z85 characters only, as the real key
// Twenty Z85 characters encode 16 bytes. The offset arithmetic in the key test uses `kKey.size()`
// rather than this number.
static_assert(kKey.size() == 20);

// The defaults are the configuration `build({})` uses: localhost subdomains, plain http and no
// prototype freeze. The field order matters, because later tests write `{form, https, freeze}`
// positionally.
struct ListConfig {
  LocalUrlForm form = LocalUrlForm::localhost_subdomain;
  bool https = false;
  bool freeze = false;
};

// Fixture that builds page script lists from the same IPC protocol script and the same two
// service-set scripts.
class PageScriptList : public ::testing::Test {
 protected:
  // Both labels default to "main". On a failed build, a nonfatal failure is recorded and an empty
  // list is returned.
  std::vector<PageScript> build(ListConfig config, std::string_view webview = "main",
                                std::string_view window = "main") {
    // Only the labels and the three `ListConfig` flags vary between calls. The service-set scripts
    // are always this fixture's `sets_`.
    const WebviewScriptInputs inputs{
        .webview_label = webview,
        .window_label = window,
        .use_https_scheme = config.https,
        .freeze_prototype = config.freeze,
        .url_form = config.form,
        .service_set_scripts = sets_,
    };
    auto list = build_page_script_list(ipc_script_, inputs);
    EXPECT_TRUE(list.ok());
    return list.ok() ? std::move(list).value() : std::vector<PageScript>{};
  }

  // Rendered once from `kKey` and passed to every build. The tests compare it with the list's
  // second entry and search it for the key's declaration.
  const std::string ipc_script_ = render_ipc_protocol_script(kKey);
  // One set is main-frame only and one is not, so the list must carry each set's own flag through.
  const std::array<ServiceSetScript, 2> sets_{{
      {.set_name = "dialog", .script = "window.a = 1", .main_frame_only = true},
      {.set_name = "other", .script = "window.b = 2", .main_frame_only = false},
  }};
};

// The expected layout is the embedded prelude, the IPC protocol script, the metadata definition
// and the core bundle, followed by one entry per service-set script.
TEST_F(PageScriptList, HoldsTheScriptsInOrderWithTheirFlags) {
  const auto list = build({});
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].source, embedded::prelude_js);
  EXPECT_EQ(list[1].source, ipc_script_);
  EXPECT_TRUE(
      list[2].source.starts_with("Object.defineProperty(window.__WEVRA_INTERNALS__, 'metadata'"));
  // The core bundle is recognised by the pattern member it defines. Its content is checked further
  // in the bundle and URL tests.
  EXPECT_TRUE(list[3].source.find("__WEVRA_PATTERN__") != std::string::npos);
  // Each service-set script is wrapped in an immediately invoked function, and its
  // `main_frame_only` flag is kept unchanged.
  EXPECT_EQ(list[4], (PageScript{"(function () { window.a = 1 })();", true}));
  EXPECT_EQ(list[5], (PageScript{"(function () { window.b = 2 })();", false}));
  // The four fixed scripts are all limited to the main frame.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(list[i].main_frame_only) << i;
}

// All 2 × 2 × 2 = 8 combinations of URL form, scheme and freeze are built. Every script is
// searched for both placeholder prefixes the templates use.
TEST_F(PageScriptList, LeavesNoPlaceholderInAnyConfiguration) {
  for (const auto form : {LocalUrlForm::localhost_subdomain, LocalUrlForm::scheme_at_localhost}) {
    for (const bool https : {false, true}) {
      for (const bool freeze : {false, true}) {
        for (const PageScript& script : build({form, https, freeze})) {
          EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos) << script.source;
          EXPECT_EQ(script.source.find("__RAW_"), std::string::npos) << script.source;
        }
      }
    }
  }
}

// The bundle is the fourth script. Its member definitions must appear in a fixed order, and the
// prototype freeze comes first when it is asked for.
TEST_F(PageScriptList, RunsTheBundledScriptsInTheirOrder) {
  for (const bool freeze : {false, true}) {
    const std::string bundle = build({.freeze = freeze})[3].source;
    const auto freeze_at = bundle.find("Object.freeze(Object.prototype)");
    // Without `freeze`, `freeze_at` is npos and the search below starts from 0.
    EXPECT_EQ(freeze_at != std::string::npos, freeze);
    const std::array markers{"'__WEVRA_PATTERN__'", "'ipc'", "'convertFileSrc'", "'invoke'",
                             R"(JSON.parse('"__internal_unstable_listeners_function_id__"'))"};
    // With `freeze`, the first marker must come after the freeze call. Each later marker must then
    // come after the one before it.
    std::size_t previous = freeze ? freeze_at : 0;
    for (const char* marker : markers) {
      const auto at = bundle.find(marker);
      ASSERT_NE(at, std::string::npos) << marker;
      // A strict comparison, so a marker at position 0 would fail even in the unfrozen case.
      EXPECT_GT(at, previous) << marker;
      previous = at;
    }
  }
}

// The labels contain a double quote, a backslash and an apostrophe. They are written as JSON
// string literals, not `JSON.parse` calls, so `"` and `\` are escaped while the apostrophe is left
// as it is. The window label comes before the webview label.
TEST_F(PageScriptList, WritesLabelsAsJsonStringLiterals) {
  const auto list = build({}, R"(a"b\c)", R"(w'in\)");
  EXPECT_EQ(list[2].source,
            R"(Object.defineProperty(window.__WEVRA_INTERNALS__, 'metadata', { value: { )"
            R"(currentWindow: { label: "w'in\\" }, currentWebview: { label: "a\"b\\c" } } }))");

  // 0xC3 opens a two-byte UTF-8 sequence that never ends. The label cannot be written as JSON, so
  // the whole list fails rather than producing a partial one.
  const WebviewScriptInputs broken{.webview_label = "\xC3", .window_label = "main"};
  EXPECT_FALSE(build_page_script_list(ipc_script_, broken).ok());
}

// The key sits inside one `JSON.parse` declaration in the IPC protocol script.
TEST_F(PageScriptList, KeepsTheInvokeKeyInOneConstantOfTheIpcProtocolScript) {
  const std::string declaration =
      "const __WEVRA_INVOKE_KEY__ = JSON.parse('\"" + std::string(kKey) + "\"')";
  const auto at = ipc_script_.find(declaration);
  ASSERT_NE(at, std::string::npos);
  // That is the key's only occurrence.
  EXPECT_EQ(ipc_script_.find(kKey), at + declaration.size() - kKey.size() - 3);
  // The search resumes after the declaration and must find nothing more.
  EXPECT_EQ(ipc_script_.find(kKey, at + declaration.size()), std::string::npos);
  // The constant stands in the script's outer function, before any function is published.
  EXPECT_LT(at, ipc_script_.find("function sendIpcMessage"));

  const auto list = build({});
  // Only the IPC protocol script, at index 1, may hold the key.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 1) {
      EXPECT_EQ(list[i].source.find(kKey), std::string::npos) << i;
    }
  }
}

// Checks the `JSON.parse` constants the core bundle reads. `freeze` keeps its default, false, in
// each case.
TEST_F(PageScriptList, RendersTheLocalUrlFormAndSchemeIntoTheCoreScript) {
  struct Case {
    ListConfig config;
    std::string form;
    std::string scheme;
  };
  const std::array cases{
      Case{{LocalUrlForm::localhost_subdomain, false}, "localhost-subdomain", "http"},
      Case{{LocalUrlForm::localhost_subdomain, true}, "localhost-subdomain", "https"},
      Case{{LocalUrlForm::scheme_at_localhost, false}, "scheme-at-localhost", "http"},
  };
  for (const Case& c : cases) {
    const std::string bundle = build(c.config)[3].source;
    // The OS name is the same in every configuration.
    EXPECT_NE(bundle.find(R"(const osName = JSON.parse('"windows"'))"), std::string::npos);
    // For example, `localhost_subdomain` is written as the hyphenated string
    // "localhost-subdomain".
    EXPECT_NE(bundle.find(R"(const localUrlForm = JSON.parse('")" + c.form + R"("'))"),
              std::string::npos)
        << c.form;
    EXPECT_NE(bundle.find(R"(const protocolScheme = JSON.parse('")" + c.scheme + R"("'))"),
              std::string::npos)
        << c.scheme;
  }
  // The bundle composes local URLs from `protocolScheme`, the protocol name and the path.
  EXPECT_NE(build({})[3].source.find("`${protocolScheme}://${protocol}.localhost/${path}`"),
            std::string::npos);
}

// ---- the scripts in a JavaScript engine
// -----------------------------------------------------------

// Runs the rendered list under node with stand-ins for the page's window, fetch and the web-view
// layer's `window.ipc`, and checks the internals object's behaviour.
constexpr std::string_view kHarness = R"JS('use strict'
const vm = require('vm')
const fs = require('fs')
const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))
const key = input.key
const failures = []
const check = (ok, what) => { if (!ok) failures.push(what) }
const same = (a, b, what) =>
  check(JSON.stringify(a) === JSON.stringify(b), `${what}: ${JSON.stringify(a)} != ${JSON.stringify(b)}`)
// Waits until `condition()` holds, a few milliseconds at a time; the run's deadline below ends a
// wait that never does, naming `what` it waited for.
let waitingFor = null
const until = async (condition, what) => {
  waitingFor = what
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 2))
  waitingFor = null
}

globalThis.window = globalThis
// A page's `crypto`; Node.js before 19 keeps it in its module only.
if (!globalThis.crypto) globalThis.crypto = require('crypto').webcrypto
const posted = []
// The web-view layer's `window.ipc`, defined before the list runs.
Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: (text) => { posted.push(text) } }) })
const warnings = []
console.warn = (...args) => { warnings.push(args.map(String).join(' ')) }
const unhandled = []
process.on('unhandledRejection', (reason) => { unhandled.push(String(reason)) })
const requests = []
let answer = null
// A runaway resend loop ends in requests that never settle, and the whole run has a deadline.
globalThis.fetch = (url, init) => {
  requests.push({ url, init })
  return requests.length > 100 ? new Promise(() => {}) : answer()
}
setTimeout(() => {
  console.log(`timed out${waitingFor ? ` waiting for ${waitingFor}` : ''}; so far: ${failures.join(', ')}`)
  process.exit(1)
}, 10000).unref()
const reply = (body, headers, status = 200) => () => Promise.resolve(new Response(body, { status, headers }))
const okJson = (body) => reply(body, { 'Content-Type': 'application/json', 'Wevra-Response': 'ok' })

input.scripts.forEach((source, i) => vm.runInThisContext(source, { filename: `page-script-${i}.js` }))
const I = window.__WEVRA_INTERNALS__

const fixed = (object, name) => {
  const d = Object.getOwnPropertyDescriptor(object, name)
  return d !== undefined && 'value' in d && !d.writable && !d.enumerable && !d.configurable
}
check(window.isWevra === true && fixed(window, 'isWevra'), 'isWevra')
for (const name of ['__WEVRA_INTERNALS__', '__internal_unstable_listeners_function_id__']) {
  check(fixed(window, name), `window.${name}`)
}
const members = ['postMessage', 'metadata', '__WEVRA_PATTERN__', 'ipc', 'convertFileSrc',
  'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke']
same(Object.getOwnPropertyNames(I), ['plugins', ...members], 'members in order')
for (const name of members) check(fixed(I, name), `internals.${name}`)
same(Object.keys(I), ['plugins'], 'enumerable members')
const plugins = Object.getOwnPropertyDescriptor(I, 'plugins')
check(plugins.writable && plugins.enumerable && plugins.configurable, 'plugins is ordinary')
check(I.plugins.demo === 'from a service set', 'service-set script')
try { I.invoke = null; failures.push('assigning invoke did not throw') } catch (e) {}
same(I.metadata, { currentWindow: { label: input.windowLabel }, currentWebview: { label: input.webviewLabel } }, 'metadata')
same(I.__WEVRA_PATTERN__, { pattern: 'brownfield' }, 'pattern')
check(Object.isFrozen(I.__WEVRA_PATTERN__) && Object.isFrozen(I.ipc), 'pattern and ipc frozen')
same(Object.isFrozen(Object.prototype), input.freezePrototype, 'Object.prototype frozen')
check(I.callbacks instanceof Map && I.callbacks.size === 0, 'empty registry')
for (const name of Object.getOwnPropertyNames(I)) {
  const value = I[name]
  const text = typeof value === 'function' ? String(value) : JSON.stringify(value)
  check(text === undefined || !text.includes(key), `key readable through ${name}`)
}
for (const [args, expected] of input.convert) same(I.convertFileSrc(...args), expected, `convertFileSrc ${args}`)

// The callback registry.
let runs = 0
const lasting = I.transformCallback(() => { runs++ })
I.runCallback(lasting, 1)
I.runCallback(lasting, 2)
check(runs === 2 && I.callbacks.has(lasting), 'lasting callback')
I.unregisterCallback(lasting)
I.unregisterCallback(lasting)
let stillThere = null
const once = I.transformCallback(() => { stillThere = I.callbacks.has(once) }, true)
I.runCallback(once, 0)
check(stillThere === false && !I.callbacks.has(once), 'once callback removed before it runs')
const empty = I.transformCallback(undefined, true)
I.runCallback(empty, 0)
check(!I.callbacks.has(empty), 'empty once wrapper removes itself')
I.runCallback(12345, 0)
check(warnings.length === 1 && warnings[0].startsWith("[WEVRA] Couldn't find callback id 12345"), 'unknown id warns')
warnings.length = 0

// The listeners function.
const received = []
const handler = I.transformCallback((event) => { received.push({ ...event }) })
const listeners = Object.create(null)
listeners['app://thing'] = Object.create(null)
listeners['app://thing']['7'] = { target: { kind: 'Any' }, handlerId: handler }
Object.defineProperty(window, '__internal_unstable_listeners_object_id__', { value: listeners })
window.__internal_unstable_listeners_function_id__({ event: 'app://thing', payload: 1 }, [3, 7])
window.__internal_unstable_listeners_function_id__({ event: 'other', payload: 2 }, [7])
same(received, [{ event: 'app://thing', payload: 1, id: 7 }], 'event delivery')
I.unregisterCallback(handler)

const call = async (answerWith, ...args) => {
  answer = answerWith
  try { return { value: await I.invoke(...args) } } catch (error) { return { error } }
}

;(async () => {
  // Answers over the bridge scheme.
  same(await call(okJson('{"a":1}'), 'plugin:dialog|message'), { value: { a: 1 } }, 'json answer')
  const first = requests[0]
  same([first.url, first.init.method, first.init.body], [input.ipcUrl, 'POST', '{}'], 'request')
  const headers = first.init.headers
  same([headers.get('content-type'), headers.get('wevra-invoke-key')], ['application/json', key], 'headers')
  check(/^\d+$/.test(headers.get('wevra-callback')) && /^\d+$/.test(headers.get('wevra-error')), 'identifier headers')

  await call(okJson('1'), 'c', null)
  same(requests.at(-1).init.body, 'null', 'null payload')
  const bytes = new Uint8Array([1, 2, 3])
  await call(okJson('1'), 'c', bytes)
  check(requests.at(-1).init.body === bytes && requests.at(-1).init.headers.get('content-type') === 'application/octet-stream', 'bytes payload')
  await call(okJson('1'), 'c', { m: new Map([['k', new Uint8Array([9])]]), b: new Uint8Array([4]).buffer, c: { __WEVRA_TO_IPC_KEY__: () => '__CHANNEL__:5' } })
  same(requests.at(-1).init.body, '{"m":{"k":[9]},"b":[4],"c":"__CHANNEL__:5"}', 'json replacer')
  await call(okJson('1'), 'c', {}, { headers: { 'Wevra-Invoke-Key': 'forged', 'Content-Type': 'text/plain', 'X-Extra': 'yes' } })
  const replaced = requests.at(-1).init.headers
  same([replaced.get('wevra-invoke-key'), replaced.get('content-type'), replaced.get('x-extra')], [key, 'application/json', 'yes'], 'caller headers')

  const charset = await call(reply('{"a":1}', { 'Content-Type': 'application/json; charset=utf-8', 'Wevra-Response': 'ok' }), 'c')
  check(charset.value instanceof ArrayBuffer, 'json with parameters is read as bytes')
  same(await call(reply('hi', { 'Content-Type': 'text/plain', 'Wevra-Response': 'ok' }), 'c'), { value: 'hi' }, 'text answer')
  const bare = await call(reply(new Uint8Array([97, 98]), { 'Wevra-Response': 'ok' }), 'c')
  check(bare.value instanceof ArrayBuffer && bare.value.byteLength === 2, 'answer without a content type')
  same(await call(reply('"refused"', { 'Content-Type': 'application/json', 'Wevra-Response': 'error' }), 'c'), { error: 'refused' }, 'error answer')
  same(await call(reply('gone', { 'Content-Type': 'text/plain' }, 500), 'c'), { error: 'gone' }, '500 answer')
  same(await call(reply('1', { 'Content-Type': 'application/json', 'Wevra-Response': 'ok' }, 500), 'c'), { value: 1 }, 'status plays no part')
  const sent = requests.length
  const badHeader = await call(okJson('1'), 'c', {}, { headers: { 'bad name': 'x' } })
  check(badHeader.error instanceof TypeError && requests.length === sent, 'refused header throws before sending')
  same(I.callbacks.size, 0, 'registry empty after the answers')

  // An exception of the receiving callback is not a bridge failure.
  answer = okJson('1')
  const thrower = I.transformCallback(() => { throw new Error('handler failed') }, true)
  I.postMessage({ cmd: 'c', callback: thrower, error: 0, payload: {} })
  await until(() => unhandled.some((u) => u.includes('handler failed')), 'the handler exception')
  // A resend would have come in the same chain of promises, before the failure went unhandled.
  same([posted.length, warnings.length], [0, 0], 'no resend after a handler exception')

  // A body that cannot be read switches the document to messages, and the call is sent again.
  answer = okJson('{')
  const pending = I.invoke('plugin:fs|write', { a: 1 }, { headers: { h: 'v' } })
  await until(() => posted.length > 0, 'the call resent as a message')
  check(warnings.length === 1 && warnings[0].startsWith('IPC custom protocol failed, Wevra will now use the postMessage interface instead'), 'failure warning')
  same(posted.length, 1, 'resent as a message')
  const message = JSON.parse(posted[0])
  same(Object.keys(message), ['cmd', 'callback', 'error', 'options', 'payload', '__WEVRA_INVOKE_KEY__'], 'message members')
  same([message.cmd, message.options, message.payload, message.__WEVRA_INVOKE_KEY__],
    ['plugin:fs|write', { headers: { h: 'v' }, customProtocolIpcBlocked: true }, { a: 1 }, key], 'message')
  same(String(message.callback), requests.at(-1).init.headers.get('wevra-callback'), 'same identifiers')
  I.runCallback(message.callback, 'done')
  same(await pending, 'done', 'answer to the message')

  const before = requests.length
  const next = I.invoke('plugin:x|y')
  same(requests.length, before, 'later calls skip the bridge scheme')
  const second = JSON.parse(posted[1])
  same([second.payload, second.options], [{}, { customProtocolIpcBlocked: true }], 'later message')
  I.runCallback(second.error, 'no')
  same(await next.catch((e) => ({ rejected: e })), { rejected: 'no' }, 'error answer to a message')
  same(I.callbacks.size, 0, 'registry empty at the end')

  console.log(failures.length === 0 ? 'OK' : failures.join('\n'))
})().catch((e) => console.log([...failures, `harness failed: ${e && e.stack}`].join('\n')))
)JS";

// One node run: the list configuration, the URL the harness expects for its first invoke, and the
// expected result of `convertFileSrc` for each list of arguments.
struct NodeCase {
  ListConfig config;
  std::string ipc_url;
  std::vector<std::pair<std::vector<std::string>, std::string>> convert;
};

// When `node_js::available()` is false, `ORVEL_MISSING_TOOL` is used with "node" and no harness
// runs.
TEST_F(PageScriptList, BehavesAsTheInternalsObjectInNode) {
  if (!node_js::available()) ORVEL_MISSING_TOOL("node");

  // The path has a drive colon, backslashes and a space. These are encoded as `%3A`, `%5C` and
  // `%20` in every expected URL.
  const std::string windows_path = R"(C:\Users\a b\x.png)";
  const std::vector<NodeCase> cases = {
      {{LocalUrlForm::scheme_at_localhost, false, false},
       "ipc://localhost/plugin%3Adialog%7Cmessage",
       {{{windows_path}, "asset://localhost/C%3A%5CUsers%5Ca%20b%5Cx.png"},
        {{"/a?b#c", "wevra"}, "wevra://localhost/%2Fa%3Fb%23c"}}},
      {{LocalUrlForm::localhost_subdomain, false, true},
       "http://ipc.localhost/plugin%3Adialog%7Cmessage",
       {{{windows_path}, "http://asset.localhost/C%3A%5CUsers%5Ca%20b%5Cx.png"},
        {{"plugin:dialog|message", "ipc"}, "http://ipc.localhost/plugin%3Adialog%7Cmessage"}}},
      {{LocalUrlForm::localhost_subdomain, true, false},
       "https://ipc.localhost/plugin%3Adialog%7Cmessage",
       {{{windows_path}, "https://asset.localhost/C%3A%5CUsers%5Ca%20b%5Cx.png"}}},
  };

  // The harness checks that `plugins.demo` holds this script's string, which shows that
  // service-set scripts run after the internals object exists.
  const std::array<ServiceSetScript, 1> demo{
      {{.set_name = "demo",
        .script = "window.__WEVRA_INTERNALS__.plugins.demo = 'from a service set'"}}};
  // The labels again contain quotes and a backslash. The harness compares them with the metadata
  // the page sees.
  const std::string webview_label = R"(web"view\)";
  const std::string window_label = "win'dow";
  for (const NodeCase& c : cases) {
    const WebviewScriptInputs inputs{
        .webview_label = webview_label,
        .window_label = window_label,
        .use_https_scheme = c.config.https,
        .freeze_prototype = c.config.freeze,
        .url_form = c.config.form,
        .service_set_scripts = demo,
    };
    // Built directly rather than through `build`, so that these labels and this single service set
    // are used.
    const auto list = build_page_script_list(ipc_script_, inputs);
    ASSERT_TRUE(list.ok());
    // The harness reads this object as JSON from the file named by its first argument. `convert`
    // becomes an array of `[arguments, expected]` pairs.
    nlohmann::json input = {
        {"key", kKey},
        {"scripts", nlohmann::json::array()},
        {"webviewLabel", webview_label},
        {"windowLabel", window_label},
        {"freezePrototype", c.config.freeze},
        {"ipcUrl", c.ipc_url},
        {"convert", c.convert},
    };
    // The sources are kept in list order, and the harness runs them in that order.
    for (const PageScript& script : list.value()) input["scripts"].push_back(script.source);
    // The harness prints "OK" only when no check failed. Otherwise it prints the failures, which
    // then show in the assertion message next to the case's IPC URL.
    EXPECT_EQ(node_js::run(kHarness, input), "OK\n") << c.ipc_url;
  }
}

}  // namespace
}  // namespace orvel::bridge
