#pragma once

#include "canvas/erased_program.hpp"
#include "editor/content.hpp"
#include "element/geometry.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"
#include "event/event.hpp"
#include "pane_grid/events.hpp"
#include "pane_grid/layout.hpp"

#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_toolkit::element {

/// A message as the untyped tree holds it. `Element<M>` only ever puts an `M` in and takes
/// an `M` out; the untyped form lets the reconciler and the runtime stay non-templates.
using AnyMessage = std::any;
/// Builds a message from what a control reports (typed text, a toggle state, a value).
template <typename Arg> using Handler = std::function<AnyMessage(Arg)>;
/// Turns a child's message into its parent's (see `Element::map`).
using MapFunction = std::function<AnyMessage(AnyMessage)>;

struct Node;
/// Nodes are immutable once built and may be shared between trees, so an unchanged subtree
/// (a parsed document, a cached list) costs the reconciler one pointer comparison.
using NodePtr = std::shared_ptr<const Node>;

enum class CursorShape {
    Default,
    Pointer,
    Text,
    Grab,
    Grabbing,
    Move,
    Crosshair,
    NotAllowed,
    ResizeHorizontal,
    ResizeVertical,
    ResizeDiagonalUp,  ///< north-east to south-west
    ResizeDiagonalDown ///< north-west to south-east
};

struct ScrollDelta {
    enum class Unit { Lines, Pixels };
    Unit unit = Unit::Lines;
    float x = 0;
    float y = 0;
    bool operator==(const ScrollDelta&) const = default;
};

struct RowProps {
    float spacing = 0;
    Padding padding{};
    Alignment align_y = Alignment::Start;
    bool operator==(const RowProps&) const = default;
};

struct ColumnProps {
    float spacing = 0;
    Padding padding{};
    Alignment align_x = Alignment::Start;
    /// One key per child for a keyed column: children are matched by key, not position, so
    /// inserting a row keeps the widgets (and their focus) of the rows after it.
    std::vector<std::string> keys{};
    /// Children keep their widgets when their elements' ids change, the widgets taking the
    /// new ids: for a list whose rows in view show other entries after a query or a scroll.
    bool reuse_children = false;
    bool operator==(const ColumnProps&) const = default;
};

struct ContainerProps {
    Padding padding{};
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
    bool clip = false;
    Shared<ContainerStyle> style{};
    bool operator==(const ContainerProps&) const = default;
};

/// Layers bottom to top; sized by the first child.
struct StackProps {
    bool operator==(const StackProps&) const = default;
};

struct SpaceProps {
    bool operator==(const SpaceProps&) const = default;
};

struct RuleProps {
    Axis axis = Axis::Horizontal;
    float thickness = 1;
    RuleStyle style{};
    bool operator==(const RuleProps&) const = default;
};

enum class ScrollDirection { Vertical, Horizontal, Both };
/// Where content rests: `End` keeps the newest line in view while content grows.
enum class Anchor { Start, End };
/// A move of a scrollable area down its vertical axis, as the paging keys ask.
enum class ScrollStep { PageUp, PageDown, ToStart, ToEnd };

struct Scrollbar {
    float width = 10;
    float scroller_width = 10;
    float margin = 0;
    Anchor anchor = Anchor::Start;
    bool operator==(const Scrollbar&) const = default;
};

struct ScrollableProps {
    ScrollDirection direction = ScrollDirection::Vertical;
    Scrollbar vertical{};
    Scrollbar horizontal{};
    Shared<ScrollableStyle> style{};
    bool operator==(const ScrollableProps&) const = default;
};

/// A wrapping row.
struct FlowProps {
    float spacing = 0;
    float line_spacing = 0;
    bool operator==(const FlowProps&) const = default;
};

/// Builds its only child from the room it is given, at layout time.
struct ResponsiveProps {
    std::function<NodePtr(Size)> build;
    /// Told the new room after each rebuild for a changed size; absent: tells no one.
    Handler<Size> on_resize{};
};

/// The rows of a lazy column (see `lists::lazy_column`): counted, built and guessed at one by
/// one, so that only the rows in view become widgets. Read on the GUI thread; an owner that
/// keeps one across views keeps what it measured.
class LazyRows {
public:
    virtual ~LazyRows() = default;
    virtual std::size_t size() const = 0;
    /// Row `index` (below `size()`).
    virtual NodePtr row(std::size_t index) const = 0;
    /// A cheap guess at the row's height at `width`, for the rows not measured yet.
    virtual float estimate(std::size_t index, float width) const = 0;
};

/// A column of many rows inside a scrollable: only the rows the scrollable shows, and a margin
/// around them, are built and made; the others are measured, not made, and stand as room. Its
/// child is the column of the rows it holds (`first` to `last`).
struct LazyColumnProps {
    std::shared_ptr<const LazyRows> rows{};
    float spacing = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};

/// Takes every pointer event over its bounds, so layers below see none.
struct OpaqueProps {
    bool operator==(const OpaqueProps&) const = default;
};

struct MouseAreaProps {
    std::optional<AnyMessage> on_press{};
    std::optional<AnyMessage> on_release{};
    std::optional<AnyMessage> on_double_click{};
    std::optional<AnyMessage> on_right_press{};
    std::optional<AnyMessage> on_right_release{};
    std::optional<AnyMessage> on_middle_press{};
    std::optional<AnyMessage> on_middle_release{};
    std::optional<AnyMessage> on_enter{};
    std::optional<AnyMessage> on_exit{};
    Handler<Point> on_move{};
    Handler<ScrollDelta> on_scroll{};
    std::optional<CursorShape> cursor{};
};

enum class TooltipPosition { Top, Bottom, Left, Right, FollowCursor };

/// Children: the content, then the tip.
struct TooltipProps {
    TooltipPosition position = TooltipPosition::Bottom;
    float gap = 0;
    Padding padding = Padding::all(5);
    Shared<ContainerStyle> style{};
    bool operator==(const TooltipProps&) const = default;
};

/// Plain text, never read as markup: names and errors come from other users.
struct TextProps {
    std::string content{};
    std::optional<float> size{};
    std::optional<Font> font{};
    std::optional<Color> color{}; ///< absent: inherited from the enclosing container or button
    LineHeight line_height{};
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
    Wrapping wrapping = Wrapping::Word;
    bool operator==(const TextProps&) const = default;
};

struct ButtonProps {
    std::optional<AnyMessage> on_press{}; ///< absent: drawn disabled
    Padding padding = Padding::axes(5, 10);
    Shared<ButtonStyle> style{};
    bool clip = false;
};

struct TextInputProps {
    std::string placeholder{};
    std::string value{};
    Handler<std::string> on_input{}; ///< absent: not editable, drawn disabled
    std::optional<AnyMessage> on_submit{};
    /// Without `on_input`: read-only but focusable and selectable instead of disabled.
    bool selectable = false;
    bool secure = false;
    /// Sees each key press while the input has the focus, before the input does; a message
    /// swallows the key (not typed, not left to listeners) and is sent.
    std::function<std::optional<AnyMessage>(const event::KeyPressed&)> on_key_press{};
    /// Asked after `on_key_press` gave no message: true swallows the key without sending
    /// anything (a key bound to something that has nothing to say about it).
    std::function<bool(const event::KeyPressed&)> takes_key{};
    /// Sent when the input loses the focus, also when its window is deactivated.
    std::optional<AnyMessage> on_blur{};
    Padding padding = Padding::all(5);
    std::optional<float> size{};
    std::optional<Font> font{};
    LineHeight line_height{};
    Shared<TextInputStyle> style{};
};

struct CheckboxProps {
    std::string label{};
    bool checked = false;
    Handler<bool> on_toggle{}; ///< absent: drawn disabled
    float box_size = 16;
    float spacing = 8;
    std::optional<float> text_size{};
    std::optional<Font> font{};
    Shared<CheckboxStyle> style{};
};

/// A run of text with its own look inside a rich text.
struct Span {
    std::string text;
    std::optional<Color> color{};
    std::optional<float> size{};
    std::optional<Font> font{};
    /// A box behind the run (chips, inline code).
    std::optional<Background> highlight{};
    Border highlight_border{};
    /// Room kept left and right of the run inside its highlight.
    float padding_x = 0;
    bool underline = false;
    bool strikethrough = false;
    /// Clicking the run sends the rich text's `on_link` with this value.
    std::optional<std::string> link{};
    bool operator==(const Span&) const = default;
};

/// A paragraph of spans, wrapped as one.
struct RichTextProps {
    std::vector<Span> spans;
    std::optional<float> size;
    std::optional<Font> font;
    std::optional<Color> color;
    LineHeight line_height;
    Alignment align_x = Alignment::Start;
    Wrapping wrapping = Wrapping::Word;
    Handler<std::string> on_link;
};

/// One of a group of choices; `on_select` is sent when picked.
struct RadioProps {
    std::string label;
    bool selected = false;
    std::optional<AnyMessage> on_select; ///< absent: drawn disabled
    float size = 16;
    float spacing = 8;
    std::optional<float> text_size;
    std::optional<Font> font;
    Shared<CheckboxStyle> style;
};

/// A switch with an optional label.
struct TogglerProps {
    std::string label;
    bool toggled = false;
    Handler<bool> on_toggle; ///< absent: drawn disabled
    float size = 20;
    float spacing = 8;
    std::optional<float> text_size;
    std::optional<Font> font;
    Shared<CheckboxStyle> style;
};

/// Options may share a text; a list whose choices must stay apart by position sets
/// `selected_index` and `on_select_index`, which win over their by-text forms.
struct PickListProps {
    std::vector<std::string> options;
    std::optional<std::string> selected;
    std::optional<std::size_t> selected_index;
    std::string placeholder;
    Handler<std::string> on_select;       ///< absent with on_select_index: drawn disabled
    Handler<std::size_t> on_select_index; ///< sent with the picked option's position
    std::optional<float> text_size;
    std::optional<Font> font;
    Padding padding = Padding::axes(5, 10);
    Shared<PickListStyle> style;
};

/// A value in a range, dragged by a handle. Values from outside are sanitized: a range whose
/// end lies below its start is empty, the value is clamped for display.
struct SliderProps {
    float min = 0;
    float max = 1;
    float step = 0.01f;
    float value = 0;
    Handler<double> on_change; ///< sent while dragging; absent: drawn disabled
    std::optional<AnyMessage> on_release;
    Shared<SliderStyle> style;
};

/// Width and height are always the size on screen, vertical or not.
struct ProgressBarProps {
    float min = 0;
    float max = 1;
    float value = 0;
    bool vertical = false;
    ProgressBarStyle style;
    bool operator==(const ProgressBarProps&) const = default;
};

/// An SVG picture, drawn in one tint colour when given.
struct VectorImageProps {
    /// Shared: the same bytes are parsed once per widget, never per rebuild.
    std::shared_ptr<const std::string> svg;
    std::optional<Color> tint;
    float rotation = 0; ///< radians, clockwise
    float opacity = 1;
    bool operator==(const VectorImageProps&) const = default;
};

/// A multi-line editor of model-owned content: every user interaction is reported as an
/// action for the update to apply to the content.
struct TextEditorProps {
    editor::Content content;
    std::string placeholder;
    Handler<editor::Action> on_action; ///< absent: read-only
    std::optional<Font> font;
    std::optional<float> size;
    LineHeight line_height;
    Padding padding = Padding::all(5);
    Shared<TextInputStyle> style;
    /// The scroll bars, drawn as a scrollable area's.
    Scrollbar scrollbar{};
    Shared<ScrollableStyle> scrollbar_style{};
    /// "txt", "js", "ts" or a file extension; plain text when empty or unknown.
    std::string highlight;
};

/// A drawing surface run by a program (see `canvas::Program`).
struct CanvasProps {
    std::shared_ptr<const canvas::detail::ErasedProgram> program;
    /// A press takes the keyboard focus, as from a text field, for a canvas whose window
    /// keys are its own shortcuts; otherwise the focus stays where it is (a command line).
    bool takes_focus = false;
};

/// Panes arranged by a layout, each with a body and an optional title bar.
///
/// Children: for each pane in `panes`, its body, then its title bar when it has one.
struct PaneGridProps {
    struct Pane {
        pane_grid::PaneId id;
        /// Identity of the pane's widgets across rebuilds (pane ids are fresh each rebuild).
        std::string key;
        bool has_title = false;
    };
    std::shared_ptr<const pane_grid::Layout> layout;
    std::vector<Pane> panes;
    float spacing = 4;
    float min_size = 50;
    /// How far from a divider a press still grabs it.
    float leeway = 8;
    PaneGridStyle style;
    Handler<pane_grid::PaneId> on_click;
    Handler<pane_grid::DragEvent> on_drag;
    /// Absent: dividers cannot be dragged (e.g. while a pane is maximized).
    Handler<pane_grid::ResizeEvent> on_resize;
    /// Present: panes move to and from other grids that have one too, across windows; a
    /// pane of another grid let go here is reported through it.
    Handler<pane_grid::Received> on_receive;
};

/// Renames a subtree's messages on their way out (see `Element::map`).
struct MapProps {
    MapFunction map{};
};

using Props =
    std::variant<RowProps, ColumnProps, ContainerProps, StackProps, SpaceProps, RuleProps,
                 ScrollableProps, FlowProps, ResponsiveProps, OpaqueProps, MouseAreaProps,
                 TooltipProps, TextProps, RichTextProps, ButtonProps, TextInputProps, CheckboxProps,
                 RadioProps, TogglerProps, PickListProps, SliderProps, ProgressBarProps,
                 VectorImageProps, TextEditorProps, CanvasProps, PaneGridProps, MapProps,
                 LazyColumnProps>;

/// What an element is; in the order of `Props`.
enum class Kind {
    Row,
    Column,
    Container,
    Stack,
    Space,
    Rule,
    Scrollable,
    Flow,
    Responsive,
    Opaque,
    MouseArea,
    Tooltip,
    Text,
    RichText,
    Button,
    TextInput,
    Checkbox,
    Radio,
    Toggler,
    PickList,
    Slider,
    ProgressBar,
    VectorImage,
    TextEditor,
    Canvas,
    PaneGrid,
    Map,
    LazyColumn
};

std::string_view kind_name(Kind kind);

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

/// One element of a view, untyped. Built by the builders in `element.hpp`.
struct Node {
    /// Explicit identity: matched by the reconciler across positions, and the target of
    /// widget operations (focus, select). Unique within a window.
    std::string id{};
    Length width{};
    Length height{};
    float max_width = kUnbounded;
    float max_height = kUnbounded;
    Props props{};
    std::vector<NodePtr> children{};

    Kind kind() const { return static_cast<Kind>(props.index()); }
};

/// The node's props of type `P`; the caller knows the kind.
template <typename P> const P& props_of(const Node& node) { return std::get<P>(node.props); }

} // namespace tarvex_toolkit::element
