/*
 * Keeps a tree of Qt widgets in step with a tree of element nodes, reusing widgets where kind, id
 * or key allow. A pass runs down the nodes through reconcile, which updates a matching record,
 * takes one from elsewhere by id, or mounts a new one; children's widgets are attached to their
 * parent on the way back up. Records that lose their place wait in the graveyard until the pass
 * ends, so a later node can still claim them. Widget events travel the other way: a handler reads
 * the record's current props, and send maps the message up the parents before publishing it.
 */
#include "reconcile/reconciler.hpp"

#include "canvas/canvas_widget.hpp"
#include "controls/button_widget.hpp"
#include "controls/check_box.hpp"
#include "controls/line_input.hpp"
#include "controls/pick_list_widget.hpp"
#include "controls/pointer_layers.hpp"
#include "controls/repaint_batch.hpp"
#include "controls/reparent.hpp"
#include "controls/rich_text_view.hpp"
#include "controls/rule_line.hpp"
#include "controls/scroll_view.hpp"
#include "controls/slider_widget.hpp"
#include "controls/surface.hpp"
#include "controls/text_view.hpp"
#include "controls/tooltip_widget.hpp"
#include "controls/vector_image_widget.hpp"
#include "editor/editor_view.hpp"
#include "flex/flex_layout.hpp"
#include "keyboard/qt_keys.hpp"
#include "lists/lazy_column.hpp"
#include "lists/lazy_column_widget.hpp"
#include "pane_grid/pane_grid_widget.hpp"
#include "text_position/utf16_position.hpp"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex_toolkit::reconcile {

namespace {

using element::AnyMessage;
using element::Kind;
using element::Node;
using element::NodePtr;
using flex::FlexLayout;

/// One element as last built, with the widget made for it.
struct Mounted {
    NodePtr node;
    // Refreshed by update whenever the record is matched, since steal can move it; null for the
    // root and for buried records. send and steal climb this chain.
    Mounted* parent = nullptr;
    /// Owned through Qt's parent chain; null for a map, which has no widget of its own.
    QWidget* widget = nullptr;
    // One slot per child node, in node order. steal can leave a slot empty, so code that walks old
    // children has to accept null.
    std::vector<std::unique_ptr<Mounted>> children;
    // Signal connections whose lambdas hold a pointer to this record; destroy cuts them, because a
    // widget deleted later outlives the record.
    std::vector<QMetaObject::Connection> connections;
    /// The pass that matched this record, so nothing claims it twice.
    std::uint64_t pass = 0;
    /// The pass that kept this whole subtree unchanged (same node), so nothing inside moves.
    std::uint64_t kept_whole = 0;

    Kind kind() const { return node->kind(); }
};

// Finds the widget that stands for a record in its parent's layout. A map has none, so the search
// goes down first children: a map holding a map holding a button gives the button. Null when a map
// on the way has no child.
QWidget* top_widget(const Mounted& record) {
    const Mounted* at = &record;
    while (!at->widget) {
        if (at->children.empty() || !at->children.front()) return nullptr;
        at = at->children.front().get();
    }
    return at->widget;
}

// An unchecked cast: use it only on widgets whose layout is a FlexLayout. A widget without a
// layout gives null, which attach tests for.
FlexLayout* flex_of(QWidget* widget) { return static_cast<FlexLayout*>(widget->layout()); }

QWidget* with_flex(QWidget* widget, FlexLayout::Direction direction) {
    new FlexLayout(direction, widget);
    return widget;
}

// Tells update whether to go on to the children. With no default label, a compiler that checks
// enum switches can report a kind left out; such a kind falls to the final true, so its children
// are still looked at.
bool has_children(Kind kind) {
    switch (kind) {
    case Kind::Text:
    case Kind::RichText:
    case Kind::Space:
    case Kind::Rule:
    case Kind::TextInput:
    case Kind::Checkbox:
    case Kind::Radio:
    case Kind::Toggler:
    case Kind::PickList:
    case Kind::Slider:
    case Kind::ProgressBar:
    case Kind::VectorImage:
    case Kind::TextEditor:
    case Kind::Canvas:
        return false;
    case Kind::Row:
    case Kind::Column:
    case Kind::Container:
    case Kind::Stack:
    case Kind::Scrollable:
    case Kind::Flow:
    case Kind::Responsive:
    case Kind::Opaque:
    case Kind::MouseArea:
    case Kind::Tooltip:
    case Kind::Button:
    case Kind::PaneGrid:
    case Kind::Map:
    case Kind::LazyColumn:
        return true;
    }
    return true;
}

/// Keys matching a node's children across rebuilds; empty when they match by position.
std::vector<std::string> child_keys(const Node& node) {
    if (const auto* column = std::get_if<element::ColumnProps>(&node.props)) return column->keys;
    const auto* grid = std::get_if<element::PaneGridProps>(&node.props);
    if (!grid) return {};
    std::vector<std::string> keys;
    // The order must match the child nodes, body before title, as attach_panes also assumes. A
    // titled pane with key a followed by an untitled b gives a/body, a/title, b/body.
    for (const auto& pane : grid->panes) {
        keys.push_back(pane.key + "/body");
        if (pane.has_title) keys.push_back(pane.key + "/title");
    }
    return keys;
}

} // namespace

// Working state behind Reconciler. Between passes root owns the live records and the graveyard is
// empty; ids holds plain pointers into that tree, so a record's entry has to go before the record
// does, which destroy sees to. host is kept by reference and must outlive this object.
struct Reconciler::State {
    QWidget& host;
    Publish publish;
    std::unique_ptr<Mounted> root;
    std::unordered_map<std::string, Mounted*> ids;
    std::vector<std::unique_ptr<Mounted>> graveyard;
    // Rises with each run or rebuild. A record whose pass equals it has already been placed, which
    // is how steal tells taken records from free ones.
    std::uint64_t pass = 0;
    Stats stats;
    /// What `attach` hands a layout, kept between calls for its room.
    std::vector<std::pair<QWidget*, flex::ItemSize>> items;

    State(QWidget& host_widget, Publish sink) : host(host_widget), publish(std::move(sink)) {
        with_flex(&host, FlexLayout::Direction::Stack);
    }

    // Goes through destroy instead of just freeing the records, so that connections are cut and
    // widgets get their deferred deletion; the records do not own their widgets, which would
    // otherwise stay under the host.
    ~State() {
        destroy(std::move(root));
        for (auto& buried : graveyard) {
            destroy(std::move(buried));
        }
    }

    // One full pass. The pass number rises first so that no record counts as placed yet, the new
    // root's widget is put in the host, and only then are unclaimed records destroyed, when no
    // node is left that could take them.
    void run(NodePtr node) {
        const controls::RepaintBatch repaints(host);
        ++pass;
        stats.patched = 0;
        root = reconcile(std::move(root), node, nullptr);
        QWidget* top = top_widget(*root);
        if (top->parentWidget() != &host) controls::reparent(*top, host);
        flex_of(&host)->set_items({{top, flex::ItemSize::of(*node)}});
        for (auto& buried : graveyard) {
            destroy(std::move(buried));
        }
        graveyard.clear();
    }

    /// `reuse`: below a column that reuses its children, where a widget of the same kind
    /// takes the element whatever its id.
    std::unique_ptr<Mounted> reconcile(std::unique_ptr<Mounted> old, const NodePtr& node,
                                       Mounted* parent, bool reuse = false) {
        // Tried in order: keep the record in this slot, move one with the same id from elsewhere,
        // build a new one. Two empty ids count as equal, so unnamed elements of the same kind keep
        // their widget by place.
        if (old && old->kind() == node->kind() && (reuse || old->node->id == node->id)) {
            update(*old, node, parent, reuse);
            return old;
        }
        // An unnamed node cannot be found elsewhere, so it goes straight to mount. For a named
        // one, the record leaving this slot is buried rather than destroyed, since a later node in
        // the pass may ask for it by id.
        if (!node->id.empty()) {
            if (std::unique_ptr<Mounted> moved = steal(node->id, node->kind())) {
                bury(std::move(old));
                update(*moved, node, parent, reuse);
                return moved;
            }
        }
        bury(std::move(old));
        return mount(node, parent);
    }

    /// Takes the live record with `id` out of wherever it sits, when it can be reused.
    std::unique_ptr<Mounted> steal(const std::string& id, Kind kind) {
        auto found = ids.find(id);
        if (found == ids.end()) return nullptr;
        Mounted* record = found->second;
        // A widget cannot change kind, and a record already placed in this pass belongs to another
        // node. With an id used twice in the tree, the second node to ask therefore gets a new
        // widget.
        if (record->kind() != kind || record->pass == pass) return nullptr;
        for (const Mounted* above = record->parent; above; above = above->parent) {
            if (above->kept_whole == pass) return nullptr;
        }
        // A record without a parent is either buried or the root. Moving it out leaves an empty
        // slot behind, which reconcile, bury and destroy accept as null.
        auto& siblings = record->parent ? record->parent->children : graveyard;
        for (auto& slot : siblings) {
            if (slot.get() == record) return std::move(slot);
        }
        if (root.get() == record) return std::move(root);
        return nullptr;
    }

    // Sets a record aside with its subtree intact. Clearing the parent makes steal look for it in
    // the graveyard; records below keep their parents and can still be taken out one by one. The
    // ids entries stay until destroy for the same reason.
    void bury(std::unique_ptr<Mounted> record) {
        if (!record) return;
        record->parent = nullptr;
        graveyard.push_back(std::move(record));
    }

    /// `dying`: the widget of an ancestor record that was handed to deletion in this call.
    void destroy(std::unique_ptr<Mounted> record, QWidget* dying = nullptr) {
        if (!record) return;
        // Qt deletes a widget's children with it. A deferred delete posted for each of them
        // would be searched for and dropped again as each one goes: quadratic in a large page.
        const bool goes_with_ancestor =
            record->widget != nullptr && dying != nullptr && dying->isAncestorOf(record->widget);
        QWidget* const children_dying =
            record->widget != nullptr && !goes_with_ancestor ? record->widget : dying;
        for (auto& child : record->children) {
            destroy(std::move(child), children_dying);
        }
        if (!record->node->id.empty()) {
            auto found = ids.find(record->node->id);
            if (found != ids.end() && found->second == record.get()) ids.erase(found);
        }
        for (const auto& connection : record->connections) {
            QObject::disconnect(connection);
        }
        // The mouse area, canvas, responsive and lazy column widgets report through stored
        // callbacks that capture the record, which disconnecting signals does not touch. They are
        // cleared here, since the widget lives on until the event loop runs the deferred delete.
        // The null widget of a map fails each cast.
        if (auto* area = dynamic_cast<controls::MouseAreaWidget*>(record->widget)) area->detach();
        if (auto* canvas = dynamic_cast<canvas::CanvasWidget*>(record->widget)) {
            canvas->set_report(nullptr);
        }
        if (auto* responsive = dynamic_cast<controls::ResponsiveWidget*>(record->widget)) {
            responsive->set_on_resize(nullptr);
        }
        if (auto* lazy = dynamic_cast<lists::LazyColumnWidget*>(record->widget)) {
            lazy->set_on_rebuild(nullptr);
        }
        if (record->widget) {
            // Counts widgets, not deferred deletes: destroying a column with 1000 texts under it
            // adds 1001 but posts one deleteLater, for the column.
            ++stats.destroyed;
            if (goes_with_ancestor) return;
            // Hidden at once, because the deferred delete comes only when control is back in the
            // event loop; until then the widget would stay on screen.
            record->widget->hide();
            record->widget->deleteLater();
        }
    }

    // Builds a record and its subtree. Props go in before the children, because a lazy column has
    // to be given its rows before begin_build asks it for a span; attach comes last because it
    // needs the children's widgets.
    std::unique_ptr<Mounted> mount(const NodePtr& node, Mounted* parent) {
        auto record = std::make_unique<Mounted>();
        record->node = node;
        record->parent = parent;
        record->pass = pass;
        if (node->kind() != Kind::Map) {
            record->widget = create(*record);
            ++stats.created;
            // A record keeps its id for life, so naming the widget once is enough; the name lets
            // debuggers and GUI drivers find it.
            if (!node->id.empty()) record->widget->setObjectName(QString::fromStdString(node->id));
        }
        if (!node->id.empty()) ids[node->id] = record.get();
        patch(*record, nullptr, *node);
        // reconcile rather than mount, so that a child named by id can bring its existing widget
        // along when it is wrapped in a new parent.
        for (const NodePtr& child : children_of(*record)) {
            record->children.push_back(reconcile(nullptr, child, record.get()));
        }
        attach(*record);
        return record;
    }

    // Points an existing record at a new node and brings its widget and children up to date. The
    // caller has checked that the kinds match, which patch and the event handlers depend on when
    // they fetch props by type.
    void update(Mounted& record, const NodePtr& node, Mounted* parent, bool reuse) {
        record.parent = parent;
        record.pass = pass;
        ++stats.patched;
        // The same node object means nothing below needs work, so the whole subtree is skipped.
        // This compares pointers only: a node changed in place after it was built would go
        // unnoticed, so a changed element needs a new node.
        if (record.node == node) {
            record.kept_whole = pass;
            return;
        }
        const NodePtr old = std::exchange(record.node, node);
        if (old->id != node->id) {
            rename(record, old->id);
        } else if (!node->id.empty()) {
            ids[node->id] = &record;
        }
        patch(record, old.get(), *node);
        if (!has_children(node->kind())) return;
        // Once a column turns reuse on, update passes it down to the whole subtree below. A
        // rebuild started by a widget begins with it off again.
        if (const auto* column = std::get_if<element::ColumnProps>(&node->props)) {
            reuse = reuse || column->reuse_children;
        }
        if (std::vector<std::string> keys = child_keys(*node); !keys.empty()) {
            update_keyed_children(record, child_keys(*old), keys, reuse);
        } else {
            update_children(record, reuse);
        }
        attach(record);
    }

    /// A reused record takes its new element's id; the old id stays with whoever holds it now.
    void rename(Mounted& record, const std::string& old_id) {
        if (!old_id.empty()) {
            // The entry may belong to another record by now. Say two reused rows named a and b
            // become b and c: the first row takes over the entry for b, then the second gives up
            // its old name b, finds the first row there and must leave the entry alone.
            auto found = ids.find(old_id);
            if (found != ids.end() && found->second == &record) ids.erase(found);
        }
        const std::string& id = record.node->id;
        if (!id.empty()) ids[id] = &record;
        if (record.widget) record.widget->setObjectName(QString::fromStdString(id));
    }

    /// The children to build: the element's own, or for a responsive element the one it
    /// builds from its widget's size.
    std::vector<NodePtr> children_of(const Mounted& record) const {
        if (const auto* lazy = std::get_if<element::LazyColumnProps>(&record.node->props)) {
            return lazy_children(record, *lazy);
        }
        const auto* responsive = std::get_if<element::ResponsiveProps>(&record.node->props);
        if (!responsive) return record.node->children;
        if (!responsive->build) return {};
        const QSize size = record.widget->size();
        return {responsive->build(
            {static_cast<float>(size.width()), static_cast<float>(size.height())})};
    }

    /// A lazy column's rows in view; the element's own while they are the same rows.
    static std::vector<NodePtr> lazy_children(const Mounted& record,
                                              const element::LazyColumnProps& props) {
        if (!props.rows) return {};
        const lists::RowSpan initial{props.first, props.last};
        auto* widget = static_cast<lists::LazyColumnWidget*>(record.widget);
        // The widget has the last word on the rows. If it answers with the element's own span, the
        // children already built are returned, and update can skip them as the same nodes. If the
        // element was built for 0 to 20 and the widget answers 40 to 60, a new node is made for
        // those rows.
        const lists::RowSpan span = widget->begin_build(initial);
        if (span == initial && !record.node->children.empty()) return record.node->children;
        return {lists::lazy_rows_node(*props.rows, props.spacing, span.first, span.last)};
    }

    // A pass limited to the children of one record, run when a responsive widget is resized or a
    // lazy column asks for a rebuild. It needs its own pass number, or the records placed by the
    // last run would still look taken to steal.
    void rebuild_responsive(Mounted& record) {
        const controls::RepaintBatch repaints(host);
        ++pass;
        update_children(record, false);
        attach(record);
        for (auto& buried : graveyard) {
            destroy(std::move(buried));
        }
        graveyard.clear();
    }

    // Picks the message for a mouse area event from the element's present props; an event the
    // element has no message for is dropped. Move and scroll compute their message from the point
    // or delta, the other events send a fixed one.
    void send_mouse_area(Mounted* record, controls::MouseAreaEvent event, element::Point point,
                         element::ScrollDelta delta) {
        const auto& props = std::get<element::MouseAreaProps>(record->node->props);
        const auto once = [&](const std::optional<AnyMessage>& message) {
            if (message) send(record, *message);
        };
        switch (event) {
        case controls::MouseAreaEvent::Press:
            return once(props.on_press);
        case controls::MouseAreaEvent::Release:
            return once(props.on_release);
        case controls::MouseAreaEvent::DoubleClick:
            return once(props.on_double_click);
        case controls::MouseAreaEvent::RightPress:
            return once(props.on_right_press);
        case controls::MouseAreaEvent::RightRelease:
            return once(props.on_right_release);
        case controls::MouseAreaEvent::MiddlePress:
            return once(props.on_middle_press);
        case controls::MouseAreaEvent::MiddleRelease:
            return once(props.on_middle_release);
        case controls::MouseAreaEvent::Enter:
            return once(props.on_enter);
        case controls::MouseAreaEvent::Exit:
            return once(props.on_exit);
        case controls::MouseAreaEvent::Move:
            if (props.on_move) send(record, props.on_move(point));
            return;
        case controls::MouseAreaEvent::Scroll:
            if (props.on_scroll) send(record, props.on_scroll(delta));
            return;
        }
    }

    void update_children(Mounted& record, bool reuse) {
        if (std::holds_alternative<element::ResponsiveProps>(record.node->props) ||
            std::holds_alternative<element::LazyColumnProps>(record.node->props)) {
            update_children(record, children_of(record), reuse);
        } else {
            update_children(record, record.node->children, reuse);
        }
    }

    // Matched by position, in place: a pass over an unchanged shape allocates nothing.
    void update_children(Mounted& record, const std::vector<NodePtr>& nodes, bool reuse) {
        // Surplus records are buried before resize, which would otherwise free them and leave
        // their widgets behind. From the graveyard they can also be claimed in the loop below:
        // going from three children to two, the third may come back by id in either place.
        for (std::size_t i = nodes.size(); i < record.children.size(); ++i) {
            bury(std::move(record.children[i]));
        }
        record.children.resize(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            record.children[i] = reconcile(std::move(record.children[i]), nodes[i], &record, reuse);
        }
    }

    // Moves each old record to the node with the same key, so a reordered child keeps its widget.
    // With old keys a, b, c and new keys c, a, the node c gets the third record, a gets the first,
    // and b is buried.
    void update_keyed_children(Mounted& record, const std::vector<std::string>& old_keys,
                               const std::vector<std::string>& keys, bool reuse) {
        std::unordered_map<std::string_view, std::size_t> old_positions;
        for (std::size_t i = 0; i < old_keys.size() && i < record.children.size(); ++i) {
            old_positions.emplace(old_keys[i], i);
        }
        const auto& nodes = record.node->children;
        // Results collect in next while record.children stays in place, since steal looks for
        // records in their parent's children. A slot it has emptied before its key comes up just
        // yields null here.
        std::vector<std::unique_ptr<Mounted>> next(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            std::unique_ptr<Mounted> old_child;
            if (i < keys.size()) {
                auto found = old_positions.find(keys[i]);
                if (found != old_positions.end()) {
                    old_child = std::move(record.children[found->second]);
                    old_positions.erase(found);
                }
            }
            next[i] = reconcile(std::move(old_child), nodes[i], &record, reuse);
        }
        for (auto& left : record.children) {
            bury(std::move(left));
        }
        record.children = std::move(next);
    }

    /// Puts the children's widgets under this record's widget, in order.
    void attach(Mounted& record) {
        if (!record.widget || record.children.empty()) return;
        if (record.kind() == Kind::Scrollable) {
            QWidget* content = top_widget(*record.children.front());
            auto* view = static_cast<controls::ScrollView*>(record.widget);
            if (view->widget() == content) return;
            // Changing the content can cost a widget inside it the focus, so the focus is noted
            // before and given back after if it sits below the new content. The early return above
            // leaves focus and content alone when nothing changed.
            QWidget* focused = record.widget->window()->focusWidget();
            view->set_content(content);
            if (focused && content->isAncestorOf(focused)) focused->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (record.kind() == Kind::PaneGrid) {
            attach_panes(record);
            return;
        }
        if (record.kind() == Kind::LazyColumn) {
            QWidget* content = top_widget(*record.children.front());
            if (content->parentWidget() != record.widget) {
                controls::reparent(*content, *record.widget);
            }
            static_cast<lists::LazyColumnWidget*>(record.widget)->set_content(content);
            return;
        }
        if (record.kind() == Kind::Tooltip) {
            auto* tooltip = static_cast<controls::TooltipWidget*>(record.widget);
            QWidget* content = top_widget(*record.children.front());
            if (content->parentWidget() != tooltip) controls::reparent(*content, *tooltip);
            flex_of(tooltip)->set_items(
                {{content, flex::ItemSize::of(*record.children.front()->node)}});
            if (record.children.size() > 1) tooltip->set_tip(top_widget(*record.children[1]));
            return;
        }
        FlexLayout* layout = flex_of(record.widget);
        if (!layout) return;
        // Taken out while in use, should a reparenting ever re-enter.
        auto list = std::exchange(items, {});
        list.clear();
        for (const auto& child : record.children) {
            QWidget* widget = top_widget(*child);
            if (widget->parentWidget() != record.widget)
                controls::reparent(*widget, *record.widget);
            list.emplace_back(widget, flex::ItemSize::of(*child->node));
        }
        layout->set_items(std::span<const std::pair<QWidget*, flex::ItemSize>>(list));
        items = std::move(list);
    }

    // Walks the children with one running index, since titles are optional: with a title on the
    // first of two panes, child 0 is its body, 1 its title and 2 the second body. at throws if
    // there are fewer children than the panes announce.
    void attach_panes(Mounted& record) {
        const auto& props = std::get<element::PaneGridProps>(record.node->props);
        std::vector<pane_grid::PaneWidgets> panes;
        std::size_t child = 0;
        for (const auto& pane : props.panes) {
            pane_grid::PaneWidgets widgets{.id = pane.id};
            widgets.body = top_widget(*record.children.at(child++));
            if (pane.has_title) widgets.title = top_widget(*record.children.at(child++));
            panes.push_back(widgets);
        }
        static_cast<pane_grid::PaneGridWidget*>(record.widget)->set_panes(std::move(panes));
    }

    // Applies every map above the record, nearest first, and publishes the result: under map A
    // inside map B, message m goes out as B(A(m)). The parent pointers must be up to date for
    // this, which mount and update take care of.
    void send(Mounted* record, AnyMessage message) {
        for (const Mounted* above = record->parent; above; above = above->parent) {
            if (const auto* map = std::get_if<element::MapProps>(&above->node->props)) {
                message = map->map(std::move(message));
            }
        }
        publish(std::move(message));
    }

    QWidget* create(Mounted& record);
    void patch(Mounted& record, const Node* old, const Node& node);
    std::vector<QWidget*> focus_chain() const;
};

// Makes the bare widget for a record and wires its events; props follow in patch, the parent
// widget in attach or run. The handlers capture at, which stays valid when the record moves, since
// only its unique_ptr changes hands. They read at->node when the event comes, so new props need no
// reconnecting.
QWidget* Reconciler::State::create(Mounted& record) {
    Mounted* at = &record;
    switch (record.kind()) {
    case Kind::Row:
        return with_flex(new flex::FlexWidget, FlexLayout::Direction::Row);
    case Kind::Column:
        return with_flex(new flex::FlexWidget, FlexLayout::Direction::Column);
    case Kind::Stack:
        return new controls::StackWidget;
    case Kind::Flow:
        return with_flex(new flex::FlexWidget, FlexLayout::Direction::Flow);
    case Kind::Opaque:
        return new controls::OpaqueWidget;
    case Kind::Tooltip:
        return new controls::TooltipWidget;
    case Kind::Responsive: {
        auto* responsive = new controls::ResponsiveWidget;
        responsive->set_on_resize([this, at] {
            rebuild_responsive(*at);
            const auto& props = std::get<element::ResponsiveProps>(at->node->props);
            if (!props.on_resize) return;
            const QSize size = at->widget->size();
            send(at, props.on_resize(
                         {static_cast<float>(size.width()), static_cast<float>(size.height())}));
        });
        return responsive;
    }
    case Kind::LazyColumn: {
        auto* column = new lists::LazyColumnWidget;
        column->set_on_rebuild([this, at] { rebuild_responsive(*at); });
        return column;
    }
    case Kind::MouseArea: {
        auto* area = new controls::MouseAreaWidget;
        area->set_report(
            [this, at](controls::MouseAreaEvent event, element::Point point,
                       element::ScrollDelta delta) { send_mouse_area(at, event, point, delta); });
        return area;
    }
    case Kind::Container:
        return with_flex(new controls::Surface, FlexLayout::Direction::Column);
    case Kind::Space: {
        auto* space = new QWidget;
        space->setAttribute(Qt::WA_TransparentForMouseEvents);
        return space;
    }
    case Kind::Rule:
        return new controls::RuleLine;
    case Kind::Scrollable:
        return new controls::ScrollView;
    case Kind::Text:
        return new controls::TextView;
    case Kind::Button: {
        auto* button = new controls::ButtonWidget;
        with_flex(button, FlexLayout::Direction::Column);
        record.connections.push_back(
            QObject::connect(button, &controls::ButtonWidget::clicked, [this, at] {
                const auto& props = std::get<element::ButtonProps>(at->node->props);
                if (props.on_press) send(at, *props.on_press);
            }));
        return button;
    }
    case Kind::TextInput: {
        auto* input = new controls::LineInput;
        // textEdited comes from the user's edits and not from setText, so a value set by the
        // program does not come back as an input message.
        record.connections.push_back(
            QObject::connect(input, &QLineEdit::textEdited, [this, at](const QString& text) {
                const auto& props = std::get<element::TextInputProps>(at->node->props);
                if (props.on_input) send(at, props.on_input(text.toStdString()));
            }));
        record.connections.push_back(
            QObject::connect(input, &controls::LineInput::submitted, [this, at] {
                const auto& props = std::get<element::TextInputProps>(at->node->props);
                if (props.on_submit) send(at, *props.on_submit);
            }));
        record.connections.push_back(
            QObject::connect(input, &controls::LineInput::blurred, [this, at] {
                const auto& props = std::get<element::TextInputProps>(at->node->props);
                if (props.on_blur) send(at, *props.on_blur);
            }));
        // The result says whether the key has been dealt with. A message from on_key_press is sent
        // and counts as yes; without one, takes_key can still claim the key silently. With neither
        // handler set, the event is not even converted.
        input->key_hook = [this, at](const QKeyEvent& event) {
            const auto& props = std::get<element::TextInputProps>(at->node->props);
            if (!props.on_key_press && !props.takes_key) return false;
            const event::KeyPressed press = keyboard::key_pressed_from(event);
            std::optional<element::AnyMessage> message =
                props.on_key_press ? props.on_key_press(press) : std::nullopt;
            if (!message) return props.takes_key && props.takes_key(press);
            send(at, std::move(*message));
            return true;
        };
        return input;
    }
    case Kind::Checkbox: {
        auto* box = new controls::CheckBox;
        record.connections.push_back(
            QObject::connect(box, &controls::CheckBox::toggled, [this, at](bool checked) {
                const auto& props = std::get<element::CheckboxProps>(at->node->props);
                if (props.on_toggle) send(at, props.on_toggle(checked));
            }));
        return box;
    }
    case Kind::Radio: {
        auto* radio = new controls::CheckBox;
        record.connections.push_back(
            QObject::connect(radio, &controls::CheckBox::toggled, [this, at](bool) {
                const auto& props = std::get<element::RadioProps>(at->node->props);
                if (props.on_select) send(at, *props.on_select);
            }));
        return radio;
    }
    case Kind::Toggler: {
        auto* toggler = new controls::CheckBox;
        record.connections.push_back(
            QObject::connect(toggler, &controls::CheckBox::toggled, [this, at](bool on) {
                const auto& props = std::get<element::TogglerProps>(at->node->props);
                if (props.on_toggle) send(at, props.on_toggle(on));
            }));
        return toggler;
    }
    case Kind::PickList: {
        auto* list = new controls::PickListWidget;
        record.connections.push_back(
            QObject::connect(list, &controls::PickListWidget::picked, [this, at](int index) {
                const auto& props = std::get<element::PickListProps>(at->node->props);
                const auto position = static_cast<std::size_t>(index);
                // An index outside the present options is dropped, so with three options 0 to 2
                // get through; the negative test covers what the unsigned cast would turn into a
                // huge number. on_select_index wins when both handlers are set.
                if (index < 0 || position >= props.options.size()) return;
                if (props.on_select_index) {
                    send(at, props.on_select_index(position));
                } else if (props.on_select) {
                    send(at, props.on_select(props.options[position]));
                }
            }));
        return list;
    }
    case Kind::Slider: {
        auto* slider = new controls::SliderWidget;
        record.connections.push_back(
            QObject::connect(slider, &controls::SliderWidget::changed, [this, at](double value) {
                const auto& props = std::get<element::SliderProps>(at->node->props);
                if (props.on_change) send(at, props.on_change(value));
            }));
        record.connections.push_back(
            QObject::connect(slider, &controls::SliderWidget::released, [this, at] {
                const auto& props = std::get<element::SliderProps>(at->node->props);
                if (props.on_release) send(at, *props.on_release);
            }));
        return slider;
    }
    case Kind::ProgressBar:
        return new controls::ProgressBarWidget;
    case Kind::RichText: {
        auto* paragraph = new controls::RichTextView;
        record.connections.push_back(QObject::connect(
            paragraph, &controls::RichTextView::link_clicked, [this, at](const QString& link) {
                const auto& props = std::get<element::RichTextProps>(at->node->props);
                if (props.on_link) send(at, props.on_link(link.toStdString()));
            }));
        return paragraph;
    }
    case Kind::VectorImage:
        return new controls::VectorImageWidget;
    case Kind::TextEditor: {
        auto* view = new editor::EditorView;
        record.connections.push_back(QObject::connect(
            view, &editor::EditorView::acted, [this, at](const editor::Action& action) {
                const auto& props = std::get<element::TextEditorProps>(at->node->props);
                if (props.on_action) send(at, props.on_action(action));
            }));
        return view;
    }
    case Kind::Canvas: {
        auto* canvas = new canvas::CanvasWidget;
        canvas->set_report([this, at](std::any message) { send(at, std::move(message)); });
        return canvas;
    }
    case Kind::PaneGrid: {
        auto* grid = new pane_grid::PaneGridWidget;
        record.connections.push_back(QObject::connect(
            grid, &pane_grid::PaneGridWidget::clicked, [this, at](pane_grid::PaneId pane) {
                const auto& props = std::get<element::PaneGridProps>(at->node->props);
                if (props.on_click) send(at, props.on_click(pane));
            }));
        record.connections.push_back(QObject::connect(
            grid, &pane_grid::PaneGridWidget::dragged, [this, at](const pane_grid::DragEvent& e) {
                const auto& props = std::get<element::PaneGridProps>(at->node->props);
                if (props.on_drag) send(at, props.on_drag(e));
            }));
        record.connections.push_back(QObject::connect(
            grid, &pane_grid::PaneGridWidget::resized, [this, at](const pane_grid::ResizeEvent& e) {
                const auto& props = std::get<element::PaneGridProps>(at->node->props);
                if (props.on_resize) send(at, props.on_resize(e));
            }));
        record.connections.push_back(QObject::connect(
            grid, &pane_grid::PaneGridWidget::received, [this, at](const pane_grid::Received& e) {
                const auto& props = std::get<element::PaneGridProps>(at->node->props);
                if (props.on_receive) send(at, props.on_receive(e));
            }));
        return grid;
    }
    case Kind::Map:
        return nullptr;
    }
    return nullptr;
}

// Hands a node's props to its widget. old is null at mount and is read only for scrollables; the
// other kinds with props to set push them whenever the node is a new object, equal or not. The
// casts rely on create having made the widget for the same kind.
void Reconciler::State::patch(Mounted& record, const Node* old, const Node& node) {
    QWidget* widget = record.widget;
    switch (node.kind()) {
    case Kind::Row: {
        const auto& props = std::get<element::RowProps>(node.props);
        flex_of(widget)->set_options(
            {.spacing = props.spacing, .padding = props.padding, .cross = props.align_y});
        return;
    }
    case Kind::Column: {
        const auto& props = std::get<element::ColumnProps>(node.props);
        flex_of(widget)->set_options(
            {.spacing = props.spacing, .padding = props.padding, .cross = props.align_x});
        return;
    }
    case Kind::Container: {
        const auto& props = std::get<element::ContainerProps>(node.props);
        static_cast<controls::Surface*>(widget)->set_style(*props.style);
        flex_of(widget)->set_options({.spacing = 0,
                                      .padding = props.padding,
                                      .main = props.align_y,
                                      .cross = props.align_x});
        return;
    }
    case Kind::Rule:
        static_cast<controls::RuleLine*>(widget)->set_props(
            std::get<element::RuleProps>(node.props));
        return;
    case Kind::Scrollable: {
        const auto& props = std::get<element::ScrollableProps>(node.props);
        const auto* before = old ? std::get_if<element::ScrollableProps>(&old->props) : nullptr;
        if (!before || !(*before == props)) {
            static_cast<controls::ScrollView*>(widget)->set_props(props);
        }
        return;
    }
    case Kind::Text:
        static_cast<controls::TextView*>(widget)->set_props(
            std::get<element::TextProps>(node.props));
        return;
    case Kind::Button: {
        const auto& props = std::get<element::ButtonProps>(node.props);
        auto* button = static_cast<controls::ButtonWidget*>(widget);
        button->set_style(*props.style);
        button->set_active(props.on_press.has_value());
        flex_of(widget)->set_options({.spacing = 0, .padding = props.padding});
        return;
    }
    case Kind::TextInput:
        static_cast<controls::LineInput*>(widget)->set_props(
            std::get<element::TextInputProps>(node.props));
        return;
    case Kind::Checkbox:
        static_cast<controls::CheckBox*>(widget)->set_props(
            std::get<element::CheckboxProps>(node.props));
        return;
    case Kind::RichText:
        static_cast<controls::RichTextView*>(widget)->set_props(
            std::get<element::RichTextProps>(node.props));
        return;
    case Kind::Radio:
        static_cast<controls::CheckBox*>(widget)->set_props(
            std::get<element::RadioProps>(node.props));
        return;
    case Kind::Toggler:
        static_cast<controls::CheckBox*>(widget)->set_props(
            std::get<element::TogglerProps>(node.props));
        return;
    case Kind::PickList:
        static_cast<controls::PickListWidget*>(widget)->set_props(
            std::get<element::PickListProps>(node.props));
        return;
    case Kind::Slider:
        static_cast<controls::SliderWidget*>(widget)->set_props(
            std::get<element::SliderProps>(node.props));
        return;
    case Kind::ProgressBar:
        static_cast<controls::ProgressBarWidget*>(widget)->set_props(
            std::get<element::ProgressBarProps>(node.props));
        return;
    case Kind::VectorImage:
        static_cast<controls::VectorImageWidget*>(widget)->set_props(
            std::get<element::VectorImageProps>(node.props));
        return;
    case Kind::TextEditor:
        static_cast<editor::EditorView*>(widget)->set_props(
            std::get<element::TextEditorProps>(node.props));
        return;
    case Kind::Canvas: {
        const auto& props = std::get<element::CanvasProps>(node.props);
        // ClickFocus does not include TabFocus, so a canvas can be focused by mouse but stays out
        // of focus_chain and is refused by Reconciler::focus.
        widget->setFocusPolicy(props.takes_focus ? Qt::ClickFocus : Qt::NoFocus);
        static_cast<canvas::CanvasWidget*>(widget)->set_program(props.program);
        return;
    }
    case Kind::PaneGrid: {
        const auto& props = std::get<element::PaneGridProps>(node.props);
        // Each gesture is enabled by the presence of its handler. Moving panes between grids needs
        // both on_receive and on_drag, so a grid with on_receive alone is not transferable.
        static_cast<pane_grid::PaneGridWidget*>(widget)->set_settings(
            {.layout = props.layout,
             .spacing = props.spacing,
             .min_size = props.min_size,
             .leeway = props.leeway,
             .style = props.style,
             .clickable = static_cast<bool>(props.on_click),
             .draggable = static_cast<bool>(props.on_drag),
             .resizable = static_cast<bool>(props.on_resize),
             .transferable =
                 static_cast<bool>(props.on_receive) && static_cast<bool>(props.on_drag)});
        return;
    }
    case Kind::Flow: {
        const auto& props = std::get<element::FlowProps>(node.props);
        flex_of(widget)->set_options(
            {.spacing = props.spacing, .line_spacing = props.line_spacing});
        return;
    }
    case Kind::MouseArea:
        static_cast<controls::MouseAreaWidget*>(widget)->set_props(
            std::get<element::MouseAreaProps>(node.props));
        return;
    case Kind::Tooltip:
        static_cast<controls::TooltipWidget*>(widget)->set_props(
            std::get<element::TooltipProps>(node.props));
        return;
    case Kind::LazyColumn: {
        const auto& props = std::get<element::LazyColumnProps>(node.props);
        static_cast<lists::LazyColumnWidget*>(widget)->set_rows(props.rows, props.spacing);
        return;
    }
    case Kind::Stack:
    case Kind::Space:
    case Kind::Responsive:
    case Kind::Opaque:
    case Kind::Map:
        return;
    }
}

// Collects the widgets that Tab can reach, parents before children and siblings in element order.
// It walks the records, not Qt's own tab chain, so the order does not depend on when widgets were
// created or moved.
std::vector<QWidget*> Reconciler::State::focus_chain() const {
    std::vector<QWidget*> chain;
    std::vector<const Mounted*> pending;
    if (root) pending.push_back(root.get());
    while (!pending.empty()) {
        const Mounted* record = pending.back();
        pending.pop_back();
        QWidget* widget = record->widget;
        if (widget && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(&host)) {
            chain.push_back(widget);
        }
        // The stack gives back the last one pushed, so children go in backwards: for A and B, B is
        // pushed first, then A is popped and followed through to its last descendant before B.
        for (auto child = record->children.rbegin(); child != record->children.rend(); ++child) {
            if (*child) pending.push_back(child->get());
        }
    }
    return chain;
}

Reconciler::Reconciler(QWidget& host, Publish publish)
    : state_(std::make_unique<State>(host, std::move(publish))) {}

// Defined here because unique_ptr needs the full State type to delete it, and at this point State
// is complete.
Reconciler::~Reconciler() = default;

void Reconciler::reconcile(element::NodePtr root) { state_->run(std::move(root)); }

// Null for an unknown id and also for the id of a map, which has no widget. The functions below
// that take an id treat both alike and return false.
QWidget* Reconciler::widget_by_id(std::string_view id) const {
    auto found = state_->ids.find(std::string(id));
    return found == state_->ids.end() ? nullptr : found->second->widget;
}

QWidget* Reconciler::root_widget() const {
    return state_->root ? top_widget(*state_->root) : nullptr;
}

bool Reconciler::focus(std::string_view id) {
    QWidget* widget = widget_by_id(id);
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled()) return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {
// Steps through the chain with wrap-around. Adding count before the remainder keeps it from going
// negative: with three widgets, back from 0 is (0 - 1 + 3) % 3 = 2 and forward from 2 is (2 + 1 +
// 3) % 3 = 0. If the focus is outside the chain, a forward step starts at the first widget and a
// backward one at the last.
bool move_focus(const std::vector<QWidget*>& chain, QWidget& host, int step) {
    if (chain.empty()) return false;
    QWidget* focused = host.window()->focusWidget();
    // A control may keep the focus on an inner widget that is not in the chain itself, so an
    // ancestor of the focused widget counts too.
    const auto at = std::find_if(chain.begin(), chain.end(), [focused](QWidget* widget) {
        return focused && (widget == focused || widget->isAncestorOf(focused));
    });
    const auto count = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t next = step > 0 ? 0 : count - 1;
    if (at != chain.end()) next = ((at - chain.begin()) + step + count) % count;
    chain[static_cast<std::size_t>(next)]->setFocus(step > 0 ? Qt::TabFocusReason
                                                             : Qt::BacktabFocusReason);
    return true;
}
} // namespace

bool Reconciler::focus_next() { return move_focus(state_->focus_chain(), state_->host, 1); }

bool Reconciler::focus_previous() { return move_focus(state_->focus_chain(), state_->host, -1); }

bool Reconciler::select_all(std::string_view id) {
    auto* input = qobject_cast<controls::LineInput*>(widget_by_id(id));
    if (!input) return false;
    input->selectAll();
    return true;
}

// Selects between two positions given in either order: 5 and 2 select the same as 2 and 5. Qt
// counts UTF-16 units, so both are converted against the input's present text; the second argument
// of setSelection is a length.
bool Reconciler::select_range(std::string_view id, std::size_t from, std::size_t to) {
    auto* input = qobject_cast<controls::LineInput*>(widget_by_id(id));
    if (!input) return false;
    const std::string value = input->text().toStdString();
    const auto start = static_cast<int>(text_position::utf16_index(value, std::min(from, to)));
    const auto end = static_cast<int>(text_position::utf16_index(value, std::max(from, to)));
    input->setSelection(start, end - start);
    return true;
}

// The window's focus widget is asked, not the application's, so this can be true while another
// window is active.
bool Reconciler::is_focused(std::string_view id) const {
    QWidget* widget = widget_by_id(id);
    return widget && widget->window()->focusWidget() == widget;
}

bool Reconciler::scroll(std::string_view id, element::ScrollStep step) {
    auto* view = dynamic_cast<controls::ScrollView*>(widget_by_id(id));
    if (!view) return false;
    view->scroll(step);
    return true;
}

const Reconciler::Stats& Reconciler::stats() const { return state_->stats; }

} // namespace tarvex_toolkit::reconcile
