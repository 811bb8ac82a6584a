/*
 * Checks the steps that turn a ToastRequest into a toast document and show it through a
 * notification service. These cover the sound table behind audio_element, the template choice by
 * version, detection of a development build from the executable path, the document layout, and
 * show_toast's choice of app id. The element helper builds expected ToastElement trees, so whole
 * subtrees compare with ==. FakeNotificationService records each shown toast and can be set to
 * fail, so show_toast is checked without a real shell.
 */
#include "plugins/notification/toast.h"

#include "support/fake_notification_service.h"

#include <gtest/gtest.h>

namespace velmora::plugins::notification {
namespace {

using platform::ToastElement;

ToastElement element(std::string name, std::vector<std::pair<std::string, std::string>> attributes,
                     std::optional<std::string> text = std::nullopt,
                     std::vector<ToastElement> children = {}) {
    ToastElement result(std::move(name));
    result.attributes = std::move(attributes);
    result.text = std::move(text);
    result.children = std::move(children);
    return result;
}

struct SoundCase {
    std::optional<std::string> sound;
    std::vector<std::pair<std::string, std::string>> attributes; // empty: no audio element
};

// "Default" yields no audio element at all, while no sound and every unlisted name yield
// silent="true". The Alarm and Call sounds use the Looping prefix and add loop="true".
TEST(ToastSound, FollowsTheSoundTable) {
    SoundCase const cases[] = {
        {"Default", {}},
        {std::nullopt, {{"silent", "true"}}},
        {"IM", {{"src", "ms-winsoundevent:Notification.IM"}}},
        {"Mail", {{"src", "ms-winsoundevent:Notification.Mail"}}},
        {"Reminder", {{"src", "ms-winsoundevent:Notification.Reminder"}}},
        {"SMS", {{"src", "ms-winsoundevent:Notification.SMS"}}},
        {"Alarm", {{"src", "ms-winsoundevent:Notification.Looping.Alarm"}, {"loop", "true"}}},
        {"Alarm2", {{"src", "ms-winsoundevent:Notification.Looping.Alarm2"}, {"loop", "true"}}},
        {"Alarm10", {{"src", "ms-winsoundevent:Notification.Looping.Alarm10"}, {"loop", "true"}}},
        {"Call", {{"src", "ms-winsoundevent:Notification.Looping.Call"}, {"loop", "true"}}},
        {"Call10", {{"src", "ms-winsoundevent:Notification.Looping.Call10"}, {"loop", "true"}}},
        // Case-sensitive, and only the listed numbers.
        {"alarm", {{"silent", "true"}}},
        {"default", {{"silent", "true"}}},
        {"Alarm1", {{"silent", "true"}}},
        {"Alarm11", {{"silent", "true"}}},
        {"Call02", {{"silent", "true"}}},
        {"IM2", {{"silent", "true"}}},
        {"", {{"silent", "true"}}},
    };
    for (auto const& c : cases) {
        auto const audio = audio_element(c.sound);
        std::string const name = c.sound.value_or("(none)");
        if (c.attributes.empty()) {
            EXPECT_FALSE(audio.has_value()) << name;
            continue;
        }
        ASSERT_TRUE(audio.has_value()) << name;
        EXPECT_EQ(*audio, element("audio", c.attributes)) << name;
    }
}

// Versions above 6 get ToastGeneric, and 6 and below, down to 0, get ToastText04.
TEST(ToastTemplate, IsGenericAboveVersionSix) {
    EXPECT_EQ(toast_template(10), "ToastGeneric");
    EXPECT_EQ(toast_template(7), "ToastGeneric");
    EXPECT_EQ(toast_template(6), "ToastText04");
    EXPECT_EQ(toast_template(0), "ToastText04");
}

// A path counts only when the executable sits directly in a src folder under build/dev or
// build/release, matched case-sensitively and as whole folder names, using the given separator.
// asan, a nested tools folder, "mybuild", a bare relative path, and a Windows path split on "/"
// are all refused.
TEST(ToastAppId, DevelopmentBuildFoldersAreRecognised) {
    struct Case {
        char const* path;
        char separator;
        bool development;
    };
    Case const cases[] = {
        {"/home/agent/velmora/build/dev/src/pellamo-seat", '/', true},
        {"/home/agent/velmora/build/release/src/pellamo-seat", '/', true},
        {"/opt/velmora/pellamo-seat", '/', false},
        {"/home/agent/velmora/build/asan/src/pellamo-seat", '/', false},
        {"/home/agent/velmora/build/dev/src/tools/pellamo-seat", '/', false},
        {"/home/agent/velmora/Build/Dev/src/pellamo-seat", '/', false},
        {"/home/agent/velmora/mybuild/dev/src/pellamo-seat", '/', false},
        {"build/dev/src/pellamo-seat", '/', false},
        {"C:\\work\\build\\release\\src\\pellamo-seat.exe", '\\', true},
        {"C:\\work\\build\\release\\src\\pellamo-seat.exe", '/', false},
        {"pellamo-seat", '/', false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runs_from_development_build(c.path, c.separator), c.development) << c.path;
    }
}

TEST(ToastRequest, KeepsTheIdentifierOutsideTheBuildTree) {
    // The test executable lives outside build/<preset>/src/.
    ToastRequest request;
    request.app_id = "com.tessaly.pellamo-seat";
    auto built = build_toast_request(request);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    EXPECT_EQ(built->app_id, "com.tessaly.pellamo-seat");
}

ToastRequest example_request() {
    ToastRequest request;
    request.app_id = "com.tessaly.pellamo-seat";
    request.title = "New chat";
    request.body = "A customer is waiting";
    request.buttons = {{"accept", "Accept"}, {"later", "Later"}};
    return request;
}

// Version 10 selects ToastGeneric and the toast has a short duration. The binding holds three text
// lines with ids 1 to 3, the middle one empty here. No sound gives a silent audio element. Each
// button becomes an action in order, with its label as content and its id as arguments.
TEST(ToastDocument, ExampleWithTitleBodyNoSoundAndTwoActions) {
    auto const document = build_toast_document(example_request(), 10);
    ASSERT_EQ(document.roots.size(), 1u);
    auto const& toast = document.roots[0];
    EXPECT_EQ(toast.name, "toast");
    EXPECT_EQ(toast.attributes, (decltype(toast.attributes){{"duration", "short"}}));
    ASSERT_EQ(toast.children.size(), 3u);

    auto const& visual = toast.children[0];
    EXPECT_EQ(visual.name, "visual");
    EXPECT_TRUE(visual.attributes.empty());
    ASSERT_EQ(visual.children.size(), 1u);
    EXPECT_EQ(
        visual.children[0],
        element("binding", {{"template", "ToastGeneric"}}, std::nullopt,
                {element("text", {{"id", "1"}}, "New chat"), element("text", {{"id", "2"}}, ""),
                 element("text", {{"id", "3"}}, "A customer is waiting")}));

    EXPECT_EQ(toast.children[1], element("audio", {{"silent", "true"}}));
    EXPECT_EQ(toast.children[2],
              element("actions", {}, std::nullopt,
                      {element("action", {{"content", "Accept"}, {"arguments", "accept"}}),
                       element("action", {{"content", "Later"}, {"arguments", "later"}})}));
}

// A "Default" sound drops the audio element and no buttons drops the actions, leaving only the
// visual. Version 6 gives the ToastText04 template.
TEST(ToastDocument, DefaultSoundAndNoButtonsLeaveOnlyTheVisual) {
    auto request = example_request();
    request.sound = "Default";
    request.buttons.clear();
    auto const document = build_toast_document(request, 6);
    ASSERT_EQ(document.roots.size(), 1u);
    ASSERT_EQ(document.roots[0].children.size(), 1u);
    EXPECT_EQ(*document.roots[0].children[0].children[0].attribute("template"), "ToastText04");
}

// show_toast passes the request's app id to the fake along with the same document that version 10
// builds. With the app id cleared, the fixed fallback identifier shown below is used instead. A
// failing service's message comes back unchanged as the error.
TEST(ShowToast, ShowsUnderTheRequestsAppIdOrPowerShells) {
    testing::FakeNotificationService service;
    auto request = example_request();
    ASSERT_TRUE(show_toast(request, service, {}).has_value());
    request.app_id.reset();
    ASSERT_TRUE(show_toast(request, service, {}).has_value());
    auto const shown = service.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].app_id, "com.tessaly.pellamo-seat");
    EXPECT_EQ(shown[0].document, build_toast_document(example_request(), 10));
    EXPECT_EQ(shown[1].app_id,
              "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe");

    service.fail_with("the notification service is gone");
    auto const failed = show_toast(request, service, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "the notification service is gone");
}

} // namespace
} // namespace velmora::plugins::notification
