// An on-screen keyboard for the tests: a platform input context that Qt
// loads by its key as it loads any input context (QT_IM_MODULE=dnv-test-panel,
// the plugin found under QT_PLUGIN_PATH), whose panel shows over the bottom
// 80 pixels of the display when the input method is asked to show it and
// goes when it is told to hide, as a handheld's panel does. A desktop
// without an on-screen keyboard shows none; with this one the screens that
// make room for a panel can be seen doing so.
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatforminputcontextplugin_p.h>

namespace {

constexpr char KEY[] = "dnv-test-panel";

class TestInputPanel : public QPlatformInputContext {
public:
    bool isValid() const override { return true; }
    void showInputPanel() override { set_visible(true); }
    void hideInputPanel() override { set_visible(false); }
    bool isInputPanelVisible() const override { return visible_; }
    QRectF keyboardRect() const override { return visible_ ? QRectF(0, 240, 240, 80) : QRectF(); }

private:
    void set_visible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        emitKeyboardRectChanged();
        emitInputPanelVisibleChanged();
    }

    bool visible_ = false;
};

}  // namespace

class TestInputPanelPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "test_input_panel.json")

public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override {
        return key == QLatin1String(KEY) ? new TestInputPanel : nullptr;
    }
};

#include "test_input_panel.moc"
