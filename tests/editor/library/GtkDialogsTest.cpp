// The desktop's message boxes, answered from the GLib loop their own modal
// run turns, as a user would.

#include "toolkit/window/WindowTestSupport.h"

#include "editor/library/GtkDialogs.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>

namespace {

/// Answers the next message box with `response`, noting its title and text.
class MessageAnswerer {
public:
    explicit MessageAnswerer(GtkResponseType response) : response_(response)
    {
        source_ = g_timeout_add(20, &MessageAnswerer::poll, this);
    }
    MessageAnswerer(const MessageAnswerer&) = delete;
    MessageAnswerer& operator=(const MessageAnswerer&) = delete;
    ~MessageAnswerer()
    {
        if (source_ != 0) {
            g_source_remove(source_);
        }
    }

    std::string title;
    std::string text;

private:
    static gboolean poll(gpointer data)
    {
        auto* const self = static_cast<MessageAnswerer*>(data);
        GList* const toplevels = gtk_window_list_toplevels();
        GtkWidget* box = nullptr;
        for (GList* node = toplevels; node != nullptr && box == nullptr; node = node->next) {
            auto* const window = static_cast<GtkWidget*>(node->data);
            if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(window)) {
                box = window;
            }
        }
        g_list_free(toplevels);
        if (box == nullptr) {
            return G_SOURCE_CONTINUE;
        }
        const char* const title = gtk_window_get_title(GTK_WINDOW(box));
        self->title = title != nullptr ? title : "";
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        self->text = text != nullptr ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(box), self->response_);
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    GtkResponseType response_;
    guint source_ = 0;
};

TEST(GtkDialogs, MessageBoxesCarryTheEditorsTitle)
{
    window_testing::requireDisplay();
    ORV::GtkDialogs dialogs;
    {
        const MessageAnswerer answerer(GTK_RESPONSE_OK);
        dialogs.showErrorMessage("Unable to save a new preset.");
        EXPECT_EQ(answerer.title, "Zarnel Orvane Vantorel");
        EXPECT_EQ(answerer.text, "Unable to save a new preset.");
    }
    {
        const MessageAnswerer answerer(GTK_RESPONSE_OK);
        EXPECT_TRUE(dialogs.confirmOkCancel("Are you sure you want to delete preset Sun?"));
        EXPECT_EQ(answerer.title, "Zarnel Orvane Vantorel");
    }
    {
        const MessageAnswerer answerer(GTK_RESPONSE_CANCEL);
        EXPECT_FALSE(dialogs.confirmOkCancel("Are you sure you want to delete preset Sun?"));
    }
}

} // namespace
