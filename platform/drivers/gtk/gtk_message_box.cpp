// Message boxes on GTK: a GtkMessageDialog (an alert to assistive technologies, named by its
// caption) whose text is always plain and never longer than a label can lay out at once. The
// buttons report WM_COMMAND; the core ends the box and destroys it.
#include <algorithm>
#include <cstring>

#include "gtk_private.h"
#include "gtk_text.h"

namespace gtk_driver {
namespace {

// The widest the text runs before it wraps, in characters.
constexpr int kMaxWidthChars = 60;

// The icon the core chose, beside the text where Windows shows it; none for none.
const char* IconNameOf(driver::MessageBoxIcon icon) {
    switch (icon) {
        case driver::MessageBoxIcon::Error:
            return "dialog-error";
        case driver::MessageBoxIcon::Question:
            return "dialog-question";
        case driver::MessageBoxIcon::Warning:
            return "dialog-warning";
        case driver::MessageBoxIcon::Information:
            return "dialog-information";
        case driver::MessageBoxIcon::None:
            break;
    }
    return nullptr;
}

void OnResponse(GtkDialog*, int response, gpointer data) {
    const auto box = static_cast<HWND>(data);
    if (!Find(box)) return;
    if (response > 0) {
        driver::ReportCommand(box, static_cast<UINT>(response));
    } else if (response == GTK_RESPONSE_DELETE_EVENT) {
        driver::ReportCloseRequest(box);
    }
}

// GTK would destroy the dialog on its close request; the core decides and destroys it.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

// The type's icon beside the text, where Windows shows it.
void AddIcon(GtkWidget* dialog, const char* iconName) {
    if (!iconName) return;
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* row = area ? gtk_widget_get_parent(area) : nullptr;
    if (!row || !GTK_IS_BOX(row)) return;
    GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
}

// Whether the text holds a run without white space longer than a line of the box. Such text wraps
// anywhere: Pango wraps a long run in time quadratic in its length when it may break only inside
// words that do not fit (seconds for a few thousand characters), but at once when it may break
// anywhere. Other text wraps between words only, which lays out faster than the mode that falls
// back to breaking words, and alike, as every word fits on a line.
bool HasLongRun(const std::string& text) {
    int run = 0;
    for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        run = g_unichar_isspace(g_utf8_get_char(p)) ? 0 : run + 1;
        if (run > kMaxWidthChars) return true;
    }
    return false;
}

int MaxTextHeight() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 800};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return std::max(area.height * 3 / 5, 120);
}

// Whether the text surely fits on the screen without scrolling: an upper bound of its wrapped
// lines (each paragraph at no fewer than half the box's width of characters to a line, since
// words that do not fit move to the next line) at an upper bound of the height of a line.
bool FitsWithoutScrolling(const std::string& text) {
    constexpr glong kCharsPerLine = kMaxWidthChars / 2;
    constexpr int kLineHeight = 24;
    const int maxLines = MaxTextHeight() / kLineHeight;
    int lines = 0;
    const char* paragraph = text.c_str();
    for (;;) {
        const char* end = std::strchr(paragraph, '\n');
        const glong chars = g_utf8_strlen(paragraph, end ? end - paragraph : -1);
        lines += static_cast<int>(std::max<glong>(1, (chars + kCharsPerLine - 1) / kCharsPerLine));
        if (lines > maxLines) return false;
        if (!end) return true;
        paragraph = end + 1;
    }
}

// Shows the text as plain text, in the dialog's own label when it surely fits on the screen, and
// otherwise in a label of ours in a scroller: a box whose buttons are below the screen's edge
// cannot be answered. Either label is left-aligned, as on Windows.
void AddText(GtkWidget* dialog, const std::string& text) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    const PangoWrapMode wrap = HasLongRun(text) ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD;
    GList* own = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* primary = own ? GTK_WIDGET(own->data) : nullptr;
    const bool inPrimary = primary && GTK_IS_LABEL(primary) && FitsWithoutScrolling(text);
    for (GList* child = own; child; child = child->next) {
        if (inPrimary && child->data == primary) continue;
        gtk_widget_set_no_show_all(GTK_WIDGET(child->data), TRUE);
        gtk_widget_hide(GTK_WIDGET(child->data));
    }
    g_list_free(own);

    GtkWidget* label = inPrimary ? primary : gtk_label_new(nullptr);
    gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), wrap);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kMaxWidthChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    if (inPrimary) return;

    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(scroll);
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(scrolled, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(scrolled, TRUE);
    gtk_scrolled_window_set_max_content_height(scrolled, MaxTextHeight());
    gtk_container_add(GTK_CONTAINER(scroll), label);
    gtk_box_pack_start(GTK_BOX(area), scroll, TRUE, TRUE, 0);
    gtk_widget_show_all(scroll);
}

}  // namespace

// Shows a message box for the core's box window, transient for (and modal to) its owner.
void ShowMessageBox(HWND box, const driver::MessageBoxInfo& info) {
    const std::string text = DisplayText(info.text);
    // Made from properties, not from a format, and the text set as plain text: it is shown
    // exactly as given, never read as markup or as a format. The type stays "other": GTK would
    // name the box after it ("Warning") where its name is the caption.
    GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_MESSAGE_DIALOG, "message-type", GTK_MESSAGE_OTHER,
                                                "buttons", GTK_BUTTONS_NONE, "use-markup", FALSE, nullptr));
    TopLevel& t = Register(box, dialog);
    t.messageBox = true;
    GtkWindow* window = GTK_WINDOW(dialog);

    // The window system's title bar shows the caption; a box that cannot be closed has no close
    // button there.
    const std::string caption = Utf8(info.caption);
    gtk_window_set_title(window, caption.c_str());
    gtk_window_set_deletable(window, info.closable);

    if (TopLevel* owner = Find(info.owner)) {
        gtk_window_set_transient_for(window, GTK_WINDOW(owner->window));
        gtk_window_set_modal(window, TRUE);
    } else {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    AddIcon(dialog, IconNameOf(info.icon));
    AddText(dialog, text);
    for (const driver::MessageBoxButton& b : info.buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), ParseMenuLabel(b.label).mnemonic.c_str(), b.id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), info.defaultId);

    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), static_cast<gpointer>(box));
    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), static_cast<gpointer>(box));
    gtk_window_present(window);
}

}  // namespace gtk_driver
