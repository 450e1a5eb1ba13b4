#pragma once

// Qt's accessibility as an assistive technology sees it, for tests: switched on, its
// announcements recorded, and its tree searched.
#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace testing_support {

/// Switches Qt's accessibility on for the life of the object, as an assistive technology's
/// arrival does, and records every announcement as a listener would see it then. On the
/// offscreen platform only the platform's own switch turns it on.
class AccessibilityOn {
public:
    struct Announced {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        int index; ///< the place in the parent at the time; -1 without a parent
    };

    AccessibilityOn();
    ~AccessibilityOn();
    AccessibilityOn(const AccessibilityOn&) = delete;
    AccessibilityOn& operator=(const AccessibilityOn&) = delete;

    std::vector<Announced> announced;
    /// The announcements of a kind about objects of a role.
    std::vector<Announced> of(QAccessible::Event type, QAccessible::Role role) const;
    /// The announcements of a kind, about objects of any role.
    std::vector<Announced> of(QAccessible::Event type) const;
};

/// The interfaces below root (root excluded), depth first, that the test accepts.
std::vector<QAccessibleInterface*>
descendants(QAccessibleInterface* root,
            const std::function<bool(QAccessibleInterface*)>& accept = nullptr);
/// The descendants of a role.
std::vector<QAccessibleInterface*> descendantsOfRole(QAccessibleInterface* root,
                                                     QAccessible::Role role);
/// The first descendant of a role with a name; nullptr when none.
QAccessibleInterface* findNamed(QAccessibleInterface* root, QAccessible::Role role,
                                const QString& name);
/// The descendants as a reader lists them, one "Role \"name\"" a line, depth first.
QStringList described(QAccessibleInterface* root);
/// Those of them without a name.
QStringList unnamed(QAccessibleInterface* root);
/// Whether an assistive technology would report the object as showing.
bool showing(const QAccessibleInterface* iface);

} // namespace testing_support
