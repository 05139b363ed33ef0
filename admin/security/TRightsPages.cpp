// The rights pages: loading and storing the four columns, the custom rights
// and the menu rights.
#include "TRightsPages.h"

#include "ContainerBlob.h"
#include "DBSecurity.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

TRightsPages::TRightsPages(TSecurity &security)
    : m_security(security),
      m_custom(TGConfigurationContainer::Create()),
      m_menu(TGConfigurationContainer::Create()),
      m_database(TGConfigurationContainer::Create()),
      m_reports(TGConfigurationContainer::Create())
{
    // One unchecked mark per defined right, so that rights can be ticked by index before anything
    // is loaded.
    m_checked.assign(customRightItems().size(), false);
}

TRightsPages::~TRightsPages() = default;

QString TRightsPages::columnOfPage(TPage page)
{
    switch (page) {
    case Basic:
        return QStringLiteral("CustomRightsCCF");
    case Menu:
        return QStringLiteral("MenuRightsCCF");
    case Database:
        return QStringLiteral("DBRightsCCF");
    case ReportManager:
        return QStringLiteral("RMRightsCCF");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

void TRightsPages::loadPage(TPage page)
{
    switch (page) {
    case Basic:
        loadCustomRights();
        break;
    case Menu:
        loadMenuRights();
        break;
    case Database:
        loadTableRights();
        break;
    case ReportManager:
        loadReportRights();
        break;
    }
}

void TRightsPages::storePage(TPage page)
{
    switch (page) {
    case Basic:
        storeCustomRights();
        break;
    case Menu:
        storeMenuRights();
        break;
    case Database:
        storeDBRights();
        break;
    case ReportManager:
        storeReportRights();
        break;
    }
}

// Without a row the container keeps its content, which is how rights put in from outside stay
// visible. With a row set that is closed or empty the container is cleared, so no rights of the
// previous subject remain.
void TRightsPages::readColumn(TPage page, TGConfigurationContainer &container)
{
    if (!m_row)
        return;
    if (!m_row->active() || m_row->isEmpty()) {
        container.currentClear();
        return;
    }
    loadFromBlobField(container, m_row->fieldByName(columnOfPage(page)));
}

// Does nothing when there is no record to write to.
void TRightsPages::writeColumn(TPage page, const TGConfigurationContainer &container)
{
    if (!m_row || !m_row->active() || m_row->isEmpty())
        return;
    TField &field = m_row->fieldByName(columnOfPage(page));
    // An unchanged column causes no edit and no post. The comparison is made only in the browse
    // state; a row already being edited is always posted.
    if (m_row->state() == TDataSetState::Browse && isEqualToBlobField(container, field))
        return;
    // A row the caller is already editing is not put into edit again, but it is posted all the
    // same, together with the caller's other changes.
    const bool wasEditing = m_row->isEditing();
    try {
        if (!wasEditing)
            m_row->edit();
        storeToBlobField(container, field);
        m_row->post();
    } catch (...) {
        // A failed write must not leave the row in edit. The cancel also drops changes the caller
        // had pending, and the error goes on to the caller.
        if (m_row->isEditing())
            m_row->cancel();
        throw;
    }
}

void TRightsPages::grantAll()
{
    // Goes through the setter, so that the mark and the container change together.
    for (size_t i = 0; i < m_checked.size(); ++i)
        setCustomRightChecked(int(i), true);
    setAllMenuItemsVisibility(true);
    setAllDBRights(true);
    setAllReportRightsVisibility(true);
}

// --- custom rights

const std::vector<TCustomRight> &TRightsPages::customRightItems() const
{
    return m_security.customRightsDefinition();
}

void TRightsPages::setCustomRightChecked(int index, bool checked)
{
    // An index outside the check list is ignored.
    if (index < 0 || index >= int(m_checked.size()))
        return;
    m_checked[size_t(index)] = checked;
    const TCustomRight &right = customRightItems()[size_t(index)];
    m_custom->currentSetBooleanDefault(right.name, checked, false);
}

void TRightsPages::loadCustomRights()
{
    readColumn(Basic, *m_custom);
    const auto &items = customRightItems();
    // Sized anew at each load, in case the number of defined rights has changed.
    m_checked.assign(items.size(), false);
    // A right counts as granted under either its name or its title.
    for (size_t i = 0; i < items.size(); ++i)
        m_checked[i] = m_custom->currentGetBooleanDefault(items[i].name, false)
            || m_custom->currentGetBooleanDefault(items[i].title, false);
}

void TRightsPages::storeCustomRights()
{
    // Rebuilt from the check list: a right kept under its title is rewritten
    // under its name.
    m_custom->currentClear();
    const auto &items = customRightItems();
    // Only ticked rights are written, as a missing entry reads as false. Entries that no
    // definition knows went with the clear above. Both sizes are checked because the definitions
    // may have changed since the last load.
    for (size_t i = 0; i < items.size() && i < m_checked.size(); ++i)
        if (m_checked[i])
            m_custom->currentSetBoolean(items[i].name, true, true);
    writeColumn(Basic, *m_custom);
}

// --- menu rights

namespace {

// Gives the caption as a menu shows it: "&Soubor" becomes "Soubor", "A && B" becomes "A & B", and
// a single ampersand at the end is dropped.
QString withoutHotKey(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            text += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == u'&')
            text += caption[++i]; // "&&" shows one ampersand
    }
    return text;
}

void addMenuNodes(TMenuRightsNode &parent, const TMenuItemInfo &item)
{
    for (const TMenuItemInfo &child : item.children) {
        // An item left out takes its whole submenu with it.
        if (child.hidden || child.separator || child.caption == u"-")
            continue;
        TMenuRightsNode node;
        node.name = child.name;
        node.caption = withoutHotKey(child.caption);
        // Judged by all sub-items, even those left out, so an item with only hidden ones starts as
        // a parent; loadMenuRights corrects its picture.
        node.picture = child.children.empty() ? TRightsPicture::HiddenLeaf : TRightsPicture::Parent;
        // The subtree is complete before the node is moved into its parent.
        addMenuNodes(node, child);
        parent.children.push_back(std::move(node));
    }
}

// Visits a node before its children and includes the root, which callers skip by its address. A
// visitor must not add or remove children during the walk.
void forEachMenuNode(TMenuRightsNode &node, const std::function<void(TMenuRightsNode &)> &visit)
{
    visit(node);
    for (TMenuRightsNode &child : node.children)
        forEachMenuNode(child, visit);
}

} // namespace

// Replaces the whole tree, so node pointers taken from menuNode earlier are no longer valid.
// Leaves start hidden until loadMenuRights runs.
void TRightsPages::buildMenuRightsTree(const TMenuItemInfo &mainMenu)
{
    m_menuTree = TMenuRightsNode();
    m_menuTree.caption = QStringLiteral("Hlavní menu aplikace");
    m_menuTree.picture = TRightsPicture::Parent;
    addMenuNodes(m_menuTree, mainMenu);
}

// Each number picks a child one level deeper: an empty path is the root, and {1, 0} is the first
// child of the second item. A step out of range gives null.
TMenuRightsNode *TRightsPages::menuNode(const std::vector<int> &path)
{
    TMenuRightsNode *node = &m_menuTree;
    for (int index : path) {
        if (index < 0 || index >= int(node->children.size()))
            return nullptr;
        node = &node->children[size_t(index)];
    }
    return node;
}

void TRightsPages::loadMenuRights()
{
    readColumn(Menu, *m_menu);
    forEachMenuNode(m_menuTree, [this](TMenuRightsNode &node) {
        // The root and items with children have no switch of their own and keep their picture.
        if (&node == &m_menuTree || !node.children.empty())
            return;
        // An item whose sub-items were all left out is switched like a leaf.
        node.picture = m_menu->currentGetBooleanDefault(node.name, false) ? TRightsPicture::ShownLeaf
                                                                          : TRightsPicture::HiddenLeaf;
    });
}

void TRightsPages::toggleMenuItemVisibility(TMenuRightsNode &node)
{
    // Parents and items without a name are not switched: the right is stored under the name.
    if (!node.isLeaf() || node.name.isEmpty())
        return;
    const bool show = node.picture == TRightsPicture::HiddenLeaf;
    // Picture and container change together, so storing needs no walk through the tree.
    node.picture = show ? TRightsPicture::ShownLeaf : TRightsPicture::HiddenLeaf;
    m_menu->currentSetBooleanDefault(node.name, show, false);
}

void TRightsPages::setAllMenuItemsVisibility(bool visible)
{
    forEachMenuNode(m_menuTree, [this, visible](TMenuRightsNode &node) {
        // The root is excluded by address as well, since with an empty menu it has no children
        // either.
        if (&node == &m_menuTree || !node.isLeaf() || node.name.isEmpty())
            return;
        node.picture = visible ? TRightsPicture::ShownLeaf : TRightsPicture::HiddenLeaf;
        m_menu->currentSetBooleanDefault(node.name, visible, false);
    });
}

void TRightsPages::storeMenuRights()
{
    // The container is written as it stands, not rebuilt like the custom rights, so names missing
    // from the current menu keep their loaded entries.
    writeColumn(Menu, *m_menu);
}
