/*
 * Gives marked combo boxes an accessibility interface of their own, with the accessible name as
 * name and the current text as value. NameComboBoxByRole installs the factory and marks the box;
 * when Qt next needs an interface for it, Factory sees the mark and makes a NamedComboBox. The
 * mark has to be set before that query, or Factory passes the box over.
 */
#include "windows/main/code_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace windows {

namespace {

const char kNamedByRole[] = "quellnorNamedByRole";

class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* Box() const { return static_cast<QComboBox*>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return Box()->accessibleName();
        case QAccessible::Value: return Box()->currentText();
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Box()->view() && Box()->view()->isVisible();
        s.editable = Box()->isEditable();
        return s;
    }

    // The field, then the list of entries.
    int childCount() const override { return Box()->lineEdit() ? 2 : 1; }
    // With a field, index 0 is the field and 1 the list; without one, the list is index 0 and
    // index 1 gives null.
    QAccessibleInterface* child(int index) const override
    {
        QWidget* field = Box()->lineEdit();
        if (field && index == 0)
            return QAccessible::queryAccessibleInterface(field);
        if (index == (field ? 1 : 0))
            return QAccessible::queryAccessibleInterface(Box()->view());
        return nullptr;
    }
    // Comparing pointers works because Qt caches one interface per object, so child() returns the
    // same one each time.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (Box()->view() && Box()->view()->isVisible())
                Box()->hidePopup();
            else
                Box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    // Null for other objects leaves them to Qt's other factories.
    if (box && box->property(kNamedByRole).toBool())
        return new NamedComboBox(box);
    return nullptr;
}

} // namespace

void NameComboBoxByRole(QComboBox* box)
{
    // A static's initializer runs once, so further boxes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
    box->setProperty(kNamedByRole, true);
    // An interface made for the box before (the accessibility cache keeps
    // one per object) gives way to this one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
    // On a repeated call the interface is already a NamedComboBox and stays.
    if (made && !dynamic_cast<NamedComboBox*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(box);
    }
    // The name is copied now: set the box's accessible name before this call, as later changes do
    // not reach the field.
    if (box->lineEdit())
        box->lineEdit()->setAccessibleName(box->accessibleName());
}

} // namespace windows
