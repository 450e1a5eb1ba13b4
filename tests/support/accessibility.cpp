/*
 * Records accessibility announcements while a recorder object lives, and searches trees of
 * accessible interfaces. The constructor directs announcements to record(), which appends to the
 * current recorder's list, and of() filters that list. The searches and text listings share one
 * recursive walk, descendants().
 */
#include "support/accessibility.h"

#include "platform/accessibility/accessibility.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace testing_support {

namespace {

// The sink is a plain function that carries no object, so it finds the recorder here; one recorder
// is served at a time.
AccessibilityOn* recording = nullptr;

void record(QAccessibleEvent* event) {
    if (!recording)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface)
        return;
    // Role, name and index are read during the event and no interface pointer is kept, so an entry
    // stays readable after its object is gone. Without a parent the index is -1.
    QAccessibleInterface* parent = iface->parent();
    recording->announced.push_back({event->type(), iface->role(), iface->text(QAccessible::Name),
                                    parent ? parent->indexOfChild(iface) : -1});
}

// Null without a platform integration or when that offers no accessibility; both callers check.
QPlatformAccessibility* platformAccessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

AccessibilityOn::AccessibilityOn() {
    // Set before the sink is installed and accessibility turned on, so that an event raised by
    // either step is already recorded.
    recording = this;
    platform::accessibility::setAnnouncementSink(&record);
    if (QPlatformAccessibility* a = platformAccessibility())
        a->setActive(true);
}

AccessibilityOn::~AccessibilityOn() {
    if (QPlatformAccessibility* a = platformAccessibility())
        a->setActive(false);
    platform::accessibility::setAnnouncementSink(nullptr);
    recording = nullptr;
}

std::vector<AccessibilityOn::Announced> AccessibilityOn::of(QAccessible::Event type,
                                                            QAccessible::Role role) const {
    std::vector<Announced> found;
    for (const Announced& a : announced)
        if (a.type == type && a.role == role)
            found.push_back(a);
    return found;
}

std::vector<AccessibilityOn::Announced> AccessibilityOn::of(QAccessible::Event type) const {
    std::vector<Announced> found;
    for (const Announced& a : announced)
        if (a.type == type)
            found.push_back(a);
    return found;
}

// Lists parents before their children and leaves out the root: a root holding A, with child A1,
// and then B gives A, A1, B. An empty accept takes everything, and a null root gives an empty
// list.
std::vector<QAccessibleInterface*>
descendants(QAccessibleInterface* root, const std::function<bool(QAccessibleInterface*)>& accept) {
    std::vector<QAccessibleInterface*> found;
    if (!root)
        return found;
    const int n = root->childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child)
            continue;
        if (!accept || accept(child))
            found.push_back(child);
        // Done for rejected children too, so a match below a node that does not match is still
        // found.
        const std::vector<QAccessibleInterface*> below = descendants(child, accept);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::vector<QAccessibleInterface*> descendantsOfRole(QAccessibleInterface* root,
                                                     QAccessible::Role role) {
    return descendants(root, [role](QAccessibleInterface* i) { return i->role() == role; });
}

namespace {

QStringList describedWhere(QAccessibleInterface* root, bool unnamedOnly) {
    QStringList lines;
    for (QAccessibleInterface* i : descendants(root)) {
        const QString name = i->text(QAccessible::Name);
        // A name of spaces alone counts as unnamed. Passing both texts to one arg() call keeps a
        // "%2" inside a name from being replaced.
        if (!unnamedOnly || name.trimmed().isEmpty())
            lines << QStringLiteral("%1 \"%2\"")
                         .arg(QString::fromLatin1(qAccessibleRoleString(i->role())), name);
    }
    return lines;
}

} // namespace

QStringList described(QAccessibleInterface* root) {
    return describedWhere(root, false);
}

QStringList unnamed(QAccessibleInterface* root) {
    return describedWhere(root, true);
}

// Returns the first exact, case-sensitive match in walk order, never the root itself, or null.
QAccessibleInterface* findNamed(QAccessibleInterface* root, QAccessible::Role role,
                                const QString& name) {
    for (QAccessibleInterface* i : descendantsOfRole(root, role))
        if (i->text(QAccessible::Name) == name)
            return i;
    return nullptr;
}

// Both flags must be clear, as an object scrolled out of view can be offscreen without being
// invisible.
bool showing(const QAccessibleInterface* iface) {
    const QAccessible::State s = iface->state();
    return !s.invisible && !s.offscreen;
}

} // namespace testing_support
