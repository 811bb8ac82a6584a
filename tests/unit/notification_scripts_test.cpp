/*
 * Runs the notification page script, the core script API and the embedded notification API in a
 * script runner, against the scripted bridge from the prelude, and checks what each sends. The
 * fixtures stack: PageScriptTest installs the bridge, CoreApiTest adds the core API, and
 * NotificationApiTest loads the notification API on top, so each SetUp depends on the one before.
 * A test queues replies on bridge.replies before triggering a call, then reads sent(). Each read
 * of sent() clears the recorded calls, so a later read shows only the traffic that came after it.
 */
#include "config/names.h"
#include "config/script_api_texts.h"
#include "embedded/notification_api.js.h"
#include "plugins/notification/notification_plugin.h"

#include "support/fake_notification_service.h"
#include "support/script_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// A stand-in for the bridge internals: it records every call and answers from a queue of
// replies ({ok: value} or {error: value}; null when the queue is empty). sent() lists the calls
// as the bridge would encode them, channels through the serialization hook.
std::string bridge_prelude() {
    // The bridge is assigned on window under the BRIDGE_INTERNALS name, and window is globalThis,
    // so scripts loaded later find it in the same place.
    std::string const internals = names::BRIDGE_INTERNALS;
    std::string const hook = names::SERIALIZATION_HOOK_KEY;
    // invoke records the call before it takes a reply, so a rejected call still appears in sent().
    // transformCallback numbers its ids from 1, which is why the first channel in a test encodes
    // as "__CHANNEL__:1". The JSON replacer calls the hook on any object that has one, so a
    // channel travels as the hook's string.
    return "var window = globalThis;\n"
           "var bridge = window." +
           internals + R"( = {
  calls: [], replies: [], callbacks: {}, unregistered: [], nextId: 1,
  invoke(cmd, payload = {}, options) {
    this.calls.push({ cmd, payload })
    const reply = this.replies.shift() || { ok: null }
    return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.ok)
  },
  transformCallback(callback, once) {
    const id = this.nextId++
    this.callbacks[id] = callback
    return id
  },
  unregisterCallback(id) {
    delete this.callbacks[id]
    this.unregistered.push(id)
  },
}
function sent() {
  const calls = JSON.stringify(bridge.calls, (key, value) =>
    value && typeof value === 'object' && typeof value[')" +
           hook + R"('] === 'function'
      ? value[')" +
           hook + R"(']() : value)
  bridge.calls = []
  return calls
}
)";
}

// The notification plugin's page script, wrapped as the runtime wraps plugin scripts.
std::string page_script() {
    // A fresh plugin over a fake service supplies the script text. The wrapper keeps the script's
    // var and function declarations local to the wrapping function.
    plugins::notification::NotificationPlugin plugin(
        std::make_shared<testing::FakeNotificationService>());
    return "(function () {\n" + plugin.page_script()->text + "\n})();";
}

class PageScriptTest : public ::testing::Test {
protected:
    // A clean run of the prelude yields "undefined"; any other result stops the test before it
    // touches the bridge.
    void SetUp() override { ASSERT_EQ(m_js.run(bridge_prelude()), "undefined"); }

    testing::ScriptRunner m_js;
};

// Permission reads "default" within the run that loads the script and "granted" on the next run.
// sent() stays empty, so the change happens without any bridge call.
TEST_F(PageScriptTest, PermissionIsDefaultUntilTheFirstCheckpointThenGranted) {
    EXPECT_EQ(m_js.run(page_script() + " Notification.permission"), "\"default\"");
    EXPECT_EQ(m_js.run("Notification.permission"), "\"granted\"");
    EXPECT_EQ(m_js.run("sent()"), "\"[]\"");
}

// Assigning permission throws an Error with the message "Readonly property" and leaves the value
// at "granted". The property is also an enumerable own key of Notification.
TEST_F(PageScriptTest, PermissionIsEnumerableAndReadOnly) {
    m_js.run(page_script());
    EXPECT_EQ(m_js.run("Object.keys(Notification).includes('permission')"), "true");
    EXPECT_EQ(m_js.run("try { Notification.permission = 'denied'; 'assigned' } catch (e) {"
                       " e instanceof Error ? e.message : 'not an Error' }"),
              "\"Readonly property\"");
    EXPECT_EQ(m_js.run("Notification.permission"), "\"granted\"");
}

// The constructor writes the title into the caller's object and freezes it, so the later body
// change is silently lost and the payload is that same object. The instance has no own properties
// and no close or onclick. The second check shows sent() encodes both calls, the first still
// carrying body "b".
TEST_F(PageScriptTest, ConstructorFreezesTheOptionsAndSendsThem) {
    m_js.run(page_script());
    EXPECT_EQ(m_js.run("var options = { body: 'b' }; var made = new Notification('T', options);"
                       "options.body = 'changed';"
                       "[options.title, options.body, Object.isFrozen(options),"
                       " bridge.calls[0].payload.options === options, 'close' in made,"
                       " 'onclick' in made, Object.getOwnPropertyNames(made).length]"),
              R"(["T","b",true,true,false,false,0])");
    EXPECT_EQ(
        m_js.run("new Notification('X'); sent()"),
        R"("[{\"cmd\":\"plugin:notification|notify\",\"payload\":{\"options\":{\"body\":\"b\",\"title\":\"T\"}}},)"
        R"({\"cmd\":\"plugin:notification|notify\",\"payload\":{\"options\":{\"title\":\"X\"}}}]")");
}

// "prompt" and "prompt-with-rationale" map to "default", and "denied" sets "denied". A rejected
// call passes the bridge's error through and leaves permission at its previous value, which is
// "denied" here. All four requests send request_permission with an empty payload.
TEST_F(PageScriptTest, RequestPermissionMapsPromptsAndKeepsThePermissionOnFailure) {
    m_js.run(page_script());
    m_js.run("var results = [];"
             "function request() { return Notification.requestPermission().then("
             "  (answer) => results.push([answer, Notification.permission]),"
             "  (error) => results.push(['rejected', error, Notification.permission])) }");
    m_js.run("bridge.replies.push({ ok: 'prompt' }); request()");
    m_js.run("bridge.replies.push({ ok: 'denied' }); request()");
    m_js.run("bridge.replies.push({ error: 'Command plugin:notification|request_permission not "
             "allowed by ACL' }); request()");
    m_js.run("bridge.replies.push({ ok: 'prompt-with-rationale' }); request()");
    EXPECT_EQ(
        m_js.run("results"),
        R"([["prompt","default"],["denied","denied"],)"
        R"(["rejected","Command plugin:notification|request_permission not allowed by ACL","denied"],)"
        R"(["prompt-with-rationale","default"]])");
    EXPECT_EQ(
        m_js.run("JSON.parse(sent()).map((call) => JSON.stringify(call.payload) + call.cmd)"),
        R"(["{}plugin:notification|request_permission","{}plugin:notification|request_permission",)"
        R"("{}plugin:notification|request_permission","{}plugin:notification|request_permission"])");
}

// After the base SetUp, a skipped test stops here. Otherwise the core API is loaded, and
// core.invoke must be a function under the GLOBAL_API name before any test runs.
class CoreApiTest : public PageScriptTest {
protected:
    void SetUp() override {
        PageScriptTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(m_js.run(config::core_script_api_text()), "undefined");
        ASSERT_EQ(m_js.run(std::string("typeof window.") + names::GLOBAL_API + ".core.invoke"),
                  "\"function\"");
    }
};

// Messages are delivered by index, not by arrival: "b" waits for index 0. The end marker at index
// 3 does not release the callback while index 2 is missing. Once index 2 arrives, "c" is delivered
// and the callback is unregistered. The hook encodes the channel as "__CHANNEL__:" plus its id.
TEST_F(CoreApiTest, ChannelDeliversInIndexOrderAndReleasesAtTheEnd) {
    m_js.run("var got = []; var channel = new velmora.core.Channel((m) => got.push(m));"
             "var deliver = bridge.callbacks[channel.id];"
             "deliver({ index: 1, message: 'b' }); deliver({ index: 0, message: 'a' });"
             "deliver({ end: true, index: 3 });");
    EXPECT_EQ(m_js.run("[got, bridge.unregistered.includes(channel.id)]"), R"([["a","b"],false])");
    m_js.run("deliver({ index: 2, message: 'c' })");
    EXPECT_EQ(m_js.run("[got, bridge.unregistered.includes(channel.id)]"),
              R"([["a","b","c"],true])");
    EXPECT_EQ(m_js.run(std::string("channel['") + names::SERIALIZATION_HOOK_KEY +
                       "']() === '__CHANNEL__:' + channel.id"),
              "true");
}

// One call registers the listener; a refusal rejects and leaves no callback behind, and
// unregistering releases the channel's callback.
TEST_F(CoreApiTest, PluginListenerRegistersOnceAndReleasesItsChannel) {
    m_js.run("var failure; bridge.replies.push({ error: 'Command register_listener not found' });"
             "velmora.core.addPluginListener('notification', 'x', () => {}).catch((e) => {"
             "  failure = e })");
    EXPECT_EQ(
        m_js.run("sent()"),
        R"("[{\"cmd\":\"plugin:notification|register_listener\",\"payload\":{\"event\":\"x\",\"handler\":\"__CHANNEL__:1\"}}]")");
    EXPECT_EQ(m_js.run("[failure, Object.keys(bridge.callbacks)]"),
              R"(["Command register_listener not found",[]])");

    m_js.run("var listener; var heard = [];"
             "velmora.core.addPluginListener('notification', 'actionPerformed',"
             "  (payload) => heard.push(payload)).then((l) => { listener = l })");
    // The first sent() clears the successful registration, so the next read shows only
    // remove_listener. The channel id is 2 because the refused channel earlier took id 1.
    m_js.run("sent(); bridge.callbacks[listener.channelId]({ index: 0, message: { actionId: 'tap' "
             "} });"
             "listener.unregister()");
    EXPECT_EQ(m_js.run("heard"), R"([{"actionId":"tap"}])");
    EXPECT_EQ(
        m_js.run("sent()"),
        R"("[{\"cmd\":\"plugin:notification|remove_listener\",\"payload\":{\"event\":\"actionPerformed\",\"channelId\":2}}]")");
    EXPECT_EQ(m_js.run("Object.keys(bridge.callbacks)"), "[]");
}

// close sends the rid to the resources plugin, not the notification one.
TEST_F(CoreApiTest, ResourceClosesThroughTheResourcesPlugin) {
    m_js.run("new velmora.core.Resource(7).close()");
    EXPECT_EQ(m_js.run("sent()"),
              R"("[{\"cmd\":\"plugin:resources|close\",\"payload\":{\"rid\":7}}]")");
}

// Without the core API, the notification script still runs without error but creates no global API
// object.
TEST_F(PageScriptTest, NotificationApiNeedsTheGlobalObject) {
    EXPECT_EQ(m_js.run(embedded::notification_api_js), "undefined");
    EXPECT_EQ(m_js.run(std::string("typeof window.") + names::GLOBAL_API), "\"undefined\"");
}

class NotificationApiTest : public CoreApiTest {
protected:
    void SetUp() override {
        CoreApiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(m_js.run(embedded::notification_api_js), "undefined");
    }
};

// notification is not writable on the global object. Assigning 1 is silently ignored in sloppy
// code, and the member stays an object.
TEST_F(NotificationApiTest, MemberIsNotWritable) {
    EXPECT_EQ(m_js.run("Object.getOwnPropertyDescriptor(velmora, 'notification').writable"),
              "false");
    EXPECT_EQ(m_js.run("velmora.notification = 1; typeof velmora.notification"), "\"object\"");
}

// Each function sends one command. cancelAll and removeAllActive reuse cancel and remove_active
// with an empty payload, and removeChannel sends its argument as id to delete_channel. The two
// listener helpers register "actionPerformed" and "notification" on channels 1 and 2, in call
// order.
TEST_F(NotificationApiTest, FunctionsCallTheirCommands) {
    m_js.run("var n = velmora.notification;"
             "n.registerActionTypes([{ id: 'chat' }]); n.pending(); n.active(); n.cancel([1]);"
             "n.cancelAll(); n.removeActive([2]); n.removeAllActive();"
             "n.createChannel({ id: 'c', name: 'C' }); n.removeChannel('c'); n.channels();"
             "n.onAction(() => {}); n.onNotificationReceived(() => {})");
    EXPECT_EQ(m_js.run("JSON.parse(sent()).map((call) => call.cmd.split('|')[1] + "
                       "JSON.stringify(call.payload))"),
              R"(["register_action_types{\"types\":[{\"id\":\"chat\"}]}","get_pending{}",)"
              R"("get_active{}","cancel{\"notifications\":[1]}","cancel{}",)"
              R"("remove_active{\"notifications\":[2]}","remove_active{}",)"
              R"("create_channel{\"id\":\"c\",\"name\":\"C\"}","delete_channel{\"id\":\"c\"}",)"
              R"("list_channels{}",)"
              R"("register_listener{\"event\":\"actionPerformed\",\"handler\":\"__CHANNEL__:1\"}",)"
              R"("register_listener{\"event\":\"notification\",\"handler\":\"__CHANNEL__:2\"}"])");
}

// A bare string is sent as {title}, and an object is sent with its keys in their given order.
TEST_F(NotificationApiTest, SendNotificationTakesATitleOrAnObject) {
    m_js.run(page_script());
    m_js.run("velmora.notification.sendNotification('hi');"
             "velmora.notification.sendNotification({ title: 't', body: 'b' })");
    EXPECT_EQ(m_js.run("JSON.parse(sent()).map((call) => JSON.stringify(call.payload.options))"),
              R"(["{\"title\":\"hi\"}","{\"title\":\"t\",\"body\":\"b\"}"])");
}

// The constructor freezes what it is given; the API hands it a copy, so the caller's object stays
// the caller's to change.
TEST_F(NotificationApiTest, SendNotificationLeavesTheCallersOptionsAlone) {
    m_js.run(page_script());
    // The payload is a separate object holding the values at call time, so the later body change
    // never reaches the bridge.
    EXPECT_EQ(m_js.run("var options = { title: 't', body: 'b' };"
                       "velmora.notification.sendNotification(options); options.body = 'later';"
                       "[Object.isFrozen(options), options.body,"
                       " bridge.calls[0].payload.options === options]"),
              R"([false,"later",false])");
    EXPECT_EQ(m_js.run("JSON.parse(sent()).map((call) => JSON.stringify(call.payload.options))"),
              R"(["{\"title\":\"t\",\"body\":\"b\"}"])");
}

// The true reply is queued before the page script loads, so the first query consumes it. The
// second query resolves true without another bridge call.
TEST_F(NotificationApiTest, IsPermissionGrantedAsksTheShellOnlyWhileDefault) {
    m_js.run("var answers = []; bridge.replies.push({ ok: true });" + page_script() +
             "velmora.notification.isPermissionGranted().then((a) => answers.push(a))");
    EXPECT_EQ(m_js.run("JSON.parse(sent()).map((call) => call.cmd)"),
              R"(["plugin:notification|is_permission_granted"])");
    m_js.run("velmora.notification.isPermissionGranted().then((a) => answers.push(a))");
    EXPECT_EQ(m_js.run("[answers, sent()]"), R"([[true,true],"[]"])");
}

// The builders return the plain forms the record reader accepts. every gives the camel-case unit
// and the count, at gives the Date as an ISO string with milliseconds and Z, and interval passes
// its fields through. allowWhileIdle defaults to false. ScheduleEvery keys run from Year down to
// Second, and Importance and Visibility hold numbers.
TEST_F(NotificationApiTest, ScheduleBuildersGiveTheRecordForms) {
    EXPECT_EQ(
        m_js.run("var n = velmora.notification; [n.Schedule.every(n.ScheduleEvery.TwoWeeks, 2),"
                 " n.Schedule.at(new Date(Date.UTC(2024, 0, 2, 3, 4, 5))),"
                 " n.Schedule.interval({ hour: 1 }, true)]"),
        R"([{"every":{"interval":"twoWeeks","count":2,"allowWhileIdle":false}},)"
        R"({"at":{"date":"2024-01-02T03:04:05.000Z","repeating":false,"allowWhileIdle":false}},)"
        R"({"interval":{"interval":{"hour":1},"allowWhileIdle":true}}])");
    EXPECT_EQ(m_js.run("Object.keys(velmora.notification.ScheduleEvery)"),
              R"(["Year","Month","TwoWeeks","Week","Day","Hour","Minute","Second"])");
    EXPECT_EQ(m_js.run("[typeof velmora.notification.Importance.High,"
                       " typeof velmora.notification.Visibility.Private]"),
              R"(["number","number"])");
}

} // namespace
} // namespace velmora
