// Seeded random canvas programs, changed a step at a time: a picture that keeps every pixel
// from the frame before and repaints only what the canvas invalidates, as a window's backing
// store does, must equal the picture of a whole repaint, at every device pixel ratio.
#include "canvas/canvas_widget.hpp"
#include "canvas/paragraph.hpp"
#include "canvas/program.hpp"
#include "scaled/scaled_screens.hpp"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {
namespace {

using namespace element;

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int kSteps = 40;
// Each seed gets its own window and scene at each ratio. One engine serves all draws, so the order
// of calls decides the scene: an added or removed draw shifts whatever is drawn after it. The
// distributions are left to the standard library, so another toolchain may make another scene of
// the same seed.
constexpr std::uint32_t kSeeds[] = {11, 2024, 77031};

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    float number(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(engine_);
    }
    int whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }
    // Half the colours are opaque, the rest have an alpha from 0.2 to 0.9. Translucent paint
    // matters here: painted a second time over pixels that were not cleared first, it gives a
    // different colour, where opaque paint would hide the mistake.
    Color color() {
        return Color::rgba(number(0, 1), number(0, 1), number(0, 1),
                           chance(0.5) ? 1.0F : number(0.2F, 0.9F));
    }
    Point point() { return {number(-20, kWidth + 20), number(-20, kHeight + 20)}; }
    Rectangle box() {
        return {number(-10, kWidth - 20), number(-10, kHeight - 20), number(1, 90), number(1, 70)};
    }

private:
    std::mt19937 engine_;
};

struct Shape {
    enum class Kind { Rect, Rounded, Circle, Polygon, Polyline } kind = Kind::Rect;
    Rectangle box;
    Radius radius;
    std::vector<Point> points;
};

Path path_of(const Shape& shape) {
    switch (shape.kind) {
    case Shape::Kind::Rect:
        return Path::rectangle(shape.box);
    case Shape::Kind::Rounded:
        return Path::rounded_rectangle(shape.box, shape.radius);
    case Shape::Kind::Circle:
        // A circle takes the box's corner as its centre and half its width as radius; the height
        // is not used. A box at 50, 40 of width 30 gives a circle from 35 to 65 across.
        return Path::circle({shape.box.x, shape.box.y}, shape.box.width / 2);
    case Shape::Kind::Polygon:
        return Path::polygon(shape.points);
    case Shape::Kind::Polyline: {
        Path path;
        path.move_to(shape.points.front());
        for (std::size_t i = 1; i < shape.points.size(); ++i)
            path.line_to(shape.points[i]);
        return path;
    }
    }
    return {};
}

struct FillDraw {
    Shape shape;
    Paint paint;
};
struct StrokeDraw {
    Shape shape;
    Stroke stroke;
};
struct StampDraw {
    Stamp stamp;
    std::vector<Point> at;
};
struct LinesDraw {
    std::vector<Line> lines;
    Stroke stroke;
};
struct TextDraw {
    Text text;
};
struct ParagraphDraw {
    std::shared_ptr<Paragraph> paragraph;
    Point origin;
    Rectangle visible;
};
struct Node;
/// Drawing under a transform, an opacity and a clip of its own.
struct Group {
    Vector move;
    float turn = 0;
    float zoom = 1;
    float opacity = 1;
    std::optional<Rectangle> clip;
    std::vector<Node> children;
};
struct Node {
    std::variant<FillDraw, StrokeDraw, StampDraw, LinesDraw, TextDraw, ParagraphDraw, Group> value;
};

void draw(const Node& node, Frame& frame);

// Puts the group's transform, opacity and clip in force, draws the children in order and takes all
// of it back, so that siblings drawn afterwards start from the state this group found. Moving
// comes before turning and turning before zooming; another order gives another picture.
void draw_group(const Group& group, Frame& frame) {
    frame.push();
    frame.translate(group.move);
    if (group.turn != 0) frame.rotate(group.turn);
    if (group.zoom != 1) frame.scale(group.zoom);
    frame.set_opacity(group.opacity);
    if (group.clip) frame.push_clip(*group.clip);
    for (const Node& child : group.children)
        draw(child, frame);
    if (group.clip) frame.pop_clip();
    frame.pop();
}

void draw(const Node& node, Frame& frame) {
    // The last branch takes whatever alternative is not named above, which is Group alone. A type
    // added to the variant without a branch would arrive there and fail to compile, as draw_group
    // accepts only a Group.
    std::visit(
        [&](const auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, FillDraw>) {
                frame.fill(path_of(item.shape), item.paint);
            } else if constexpr (std::is_same_v<T, StrokeDraw>) {
                frame.stroke(path_of(item.shape), item.stroke);
            } else if constexpr (std::is_same_v<T, StampDraw>) {
                frame.draw_stamps(item.stamp, item.at);
            } else if constexpr (std::is_same_v<T, LinesDraw>) {
                frame.stroke_lines(item.lines, item.stroke);
            } else if constexpr (std::is_same_v<T, TextDraw>) {
                frame.fill_text(item.text);
            } else if constexpr (std::is_same_v<T, ParagraphDraw>) {
                frame.fill_paragraph(*item.paragraph, item.origin, item.visible);
            } else {
                draw_group(item, frame);
            }
        },
        node.value);
}

/// Builds and changes random scenes.
class SceneMaker {
public:
    explicit SceneMaker(std::uint32_t seed) : random_(seed) {}

    std::vector<Node> scene() {
        std::vector<Node> nodes;
        const int count = random_.whole(5, 9);
        for (int i = 0; i < count; ++i)
            nodes.push_back(node(2));
        return nodes;
    }

    /// One change somewhere in `nodes`: a node altered, replaced, added or removed; now and
    /// then nothing at all. True when it changed something.
    bool change(std::vector<Node>& nodes) {
        std::vector<std::pair<std::vector<Node>*, std::size_t>> places;
        // The places hold pointers into the vectors, good only until one of these is resized. They
        // are gathered afresh on each call, and one is used for a single edit.
        collect(nodes, places);
        // About one call in ten leaves the scene alone, which lets the test check that an
        // unchanged frame asks for no repaint.
        if (random_.chance(0.1)) return false;
        // There is a place to choose because no list runs empty: scenes start with five nodes or
        // more, groups with one or more, and the last node in a list is altered instead of erased.
        const auto [container, index] = places[random_.whole(0, int(places.size()) - 1)];
        // Ten equal outcomes: 0 to 4 alter the node, 5 and 6 replace it, 7 and 8 insert one before
        // it, and 9 erases it. A replacement or insertion may itself be a group of leaves, so
        // nesting can grow deeper over the steps than it was at the start.
        const int action = random_.whole(0, 9);
        if (action < 5) {
            alter((*container)[index]);
        } else if (action < 7) {
            (*container)[index] = node(1);
        } else if (action < 9) {
            container->insert(container->begin() + static_cast<std::ptrdiff_t>(index), node(1));
        } else if (container->size() > 1) {
            container->erase(container->begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            alter((*container)[index]);
        }
        return true;
    }

private:
    // Lists nodes in drawing order, a group before its children. Two leaves and then a group of
    // two leaves give five places, so a node deep down is as likely to be picked as one at the
    // top.
    void collect(std::vector<Node>& nodes,
                 std::vector<std::pair<std::vector<Node>*, std::size_t>>& places) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            places.emplace_back(&nodes, i);
            if (auto* group = std::get_if<Group>(&nodes[i].value)) collect(group->children, places);
        }
    }

    // Fills pass false and get kinds 0 to 3; strokes pass true and may also get 4, the polyline.
    // That rests on Polyline standing last in the enumeration. All fields are filled whatever the
    // kind.
    Shape shape(bool open) {
        Shape made;
        const int kind = random_.whole(0, open ? 4 : 3);
        made.kind = static_cast<Shape::Kind>(kind);
        made.box = random_.box();
        made.radius = {random_.number(0, 20), random_.number(0, 20), random_.number(0, 20),
                       random_.number(0, 20)};
        const int corners = random_.whole(3, 6);
        const Point near = random_.point();
        for (int i = 0; i < corners; ++i) {
            made.points.push_back(
                {near.x + random_.number(-40, 40), near.y + random_.number(-40, 40)});
        }
        return made;
    }

    Paint paint() {
        if (random_.chance(0.7)) return random_.color();
        Gradient gradient{.start = random_.point(), .end = random_.point(), .stops = {}};
        const int stops = random_.whole(2, 4);
        for (int i = 0; i < stops; ++i)
            gradient.stops.push_back({random_.number(0, 1), random_.color()});
        return gradient;
    }

    // Gradient strokes are rare: two in ten go through paint, which gives a gradient three times
    // in ten, so about 6 in 100.
    Stroke stroke() {
        Stroke made{.paint = random_.chance(0.8) ? Paint(random_.color()) : paint(),
                    .width = random_.chance(0.3) ? 1 : random_.number(0.5F, 7),
                    .cap = static_cast<LineCap>(random_.whole(0, 2)),
                    .join = static_cast<LineJoin>(random_.whole(0, 2))};
        if (random_.chance(0.4)) {
            const int pairs = random_.whole(1, 2);
            for (int i = 0; i < 2 * pairs; ++i)
                made.dash.push_back(random_.number(0, 9));
            made.dash_offset = random_.number(0, 5);
        }
        return made;
    }

    // Each word is a span of its own with a space behind it, so that lines can break between
    // spans. The index drawn below must stay within the word list.
    std::shared_ptr<const std::vector<Span>> spans() {
        static const char* const kWords[] = {"north", "Gate",    "a",   "rømning",
                                             "→",     "HP 100>", "the", "ľudia"};
        auto made = std::make_shared<std::vector<Span>>();
        const int count = random_.whole(1, 7);
        for (int i = 0; i < count; ++i) {
            Span span;
            span.text = std::string(kWords[random_.whole(0, 7)]) + " ";
            if (random_.chance(0.7)) span.color = random_.color();
            made->push_back(std::move(span));
        }
        return made;
    }

    Node leaf() {
        switch (random_.whole(0, 5)) {
        case 0:
            return {FillDraw{shape(false), paint()}};
        case 1:
            return {StrokeDraw{shape(true), stroke()}};
        case 2: {
            StampDraw stamps{
                .stamp = {.path = Path::rounded_rectangle({-4, -3, 8, 6}, Radius::all(2)),
                          .fill = random_.color(),
                          .outline = std::nullopt},
                .at = {}};
            if (random_.chance(0.5)) stamps.stamp.outline = stroke();
            const int count = random_.whole(1, 8);
            for (int i = 0; i < count; ++i)
                stamps.at.push_back(random_.point());
            return {stamps};
        }
        case 3: {
            LinesDraw lines{.lines = {}, .stroke = stroke()};
            const int count = random_.whole(1, 6);
            for (int i = 0; i < count; ++i) {
                const Point from = random_.point();
                // About six in ten lines are exactly level. Their bounds have no height of their
                // own, so only the stroke gives the damage any area.
                const bool along = random_.chance(0.6);
                const Point to =
                    along ? Point{from.x + random_.number(-80, 80), from.y} : random_.point();
                lines.lines.push_back({from, to});
            }
            return {lines};
        }
        case 4: {
            static const char* const kTexts[] = {"Room 12", "map", "ÄÖ gate", "→ north",
                                                 "two\nlines"};
            Text text{.content = kTexts[random_.whole(0, 4)],
                      .position = random_.point(),
                      .color = random_.color(),
                      .size = random_.number(7, 22),
                      .line_height = LineHeight::relative(1.3),
                      .font = {},
                      .align_x = static_cast<Alignment>(random_.whole(0, 2)),
                      .align_y = static_cast<Alignment>(random_.whole(0, 2))};
            return {TextDraw{text}};
        }
        default: {
            auto paragraph = std::make_shared<Paragraph>(
                spans(),
                ParagraphStyle{.font = {},
                               .size = random_.number(10, 16),
                               .line_height = 18,
                               .shaping = random_.chance(0.5) ? Shaping::Simple : Shaping::Full},
                random_.number(40, 200));
            return {ParagraphDraw{paragraph, random_.point(), random_.box()}};
        }
        }
    }

    // The depth is how many levels of groups may still follow; at 0 the result is a leaf, which
    // ends the recursion. Otherwise about a quarter of the nodes become groups, each with at least
    // one child.
    Node node(int depth) {
        if (depth == 0 || random_.chance(0.75)) return leaf();
        Group group{.move = {random_.number(-30, 30), random_.number(-30, 30)},
                    .turn = random_.chance(0.3) ? random_.number(-0.6F, 0.6F) : 0,
                    .zoom = random_.chance(0.3) ? random_.number(0.5F, 1.8F) : 1,
                    .opacity = random_.chance(0.5) ? 1 : random_.number(0.2F, 1),
                    .clip = std::nullopt,
                    .children = {}};
        if (random_.chance(0.6)) group.clip = random_.box();
        const int count = random_.whole(1, 4);
        for (int i = 0; i < count; ++i)
            group.children.push_back(node(depth - 1));
        return {std::move(group)};
    }

    // Changes one aspect of a node and leaves the rest, a small difference for the canvas to find.
    // Children of a group are not touched; collect offers them as places of their own.
    void alter(Node& node) {
        std::visit(
            [&](auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, FillDraw>) {
                    if (random_.chance(0.5)) {
                        item.shape.box.x += random_.number(-15, 15);
                    } else {
                        item.paint = paint();
                    }
                } else if constexpr (std::is_same_v<T, StrokeDraw>) {
                    if (random_.chance(0.5)) {
                        // Polygons and polylines are made from the points, the other kinds from
                        // the box, so both are moved for the change to reach the path.
                        item.shape.box.y += random_.number(-15, 15);
                        for (Point& p : item.shape.points)
                            p.y += 3;
                    } else {
                        item.stroke = stroke();
                    }
                } else if constexpr (std::is_same_v<T, StampDraw>) {
                    // One stamp jumps, so the place it left and the place it reaches both need
                    // repainting. The index range is valid because leaf gives at least one point.
                    item.at[random_.whole(0, int(item.at.size()) - 1)] = random_.point();
                } else if constexpr (std::is_same_v<T, LinesDraw>) {
                    item.lines.front().to.x += random_.number(-20, 20);
                } else if constexpr (std::is_same_v<T, TextDraw>) {
                    if (random_.chance(0.5)) {
                        item.text.content += "!";
                    } else {
                        item.text.position.x += random_.number(-10, 10);
                    }
                } else if constexpr (std::is_same_v<T, ParagraphDraw>) {
                    // In place, as a terminal's rows change: the recording may not lean on it.
                    const int how = random_.whole(0, 2);
                    if (how == 0) {
                        // The pointer stays the same while the layout behind it changes, so a
                        // comparison of pointers alone would find nothing new to paint.
                        item.paragraph->relayout(random_.number(40, 200));
                    } else if (how == 1) {
                        item.origin.y += random_.number(-12, 12);
                    } else {
                        item.paragraph = std::make_shared<Paragraph>(
                            spans(), item.paragraph->style(), item.paragraph->wrap_width());
                    }
                } else {
                    if (random_.chance(0.5)) {
                        item.move.x += random_.number(-8, 8);
                    } else if (item.clip) {
                        item.clip->width += random_.number(-10, 10);
                    } else {
                        item.opacity = random_.number(0.1F, 1);
                    }
                }
            },
            node.value);
    }

    Random random_;
};

/// A shown window with a dark background and the canvas over all of it, as a pane shows one;
/// its pixels are those of its backing store.
struct Window {
    Window() {
        host.resize(kWidth, kHeight);
        QPalette colours = host.palette();
        colours.setColor(QPalette::Window, QColor(18, 20, 26));
        host.setPalette(colours);
        // The host fills the dirty region with its opaque colour before the canvas paints over it.
        // Without that, translucent drawing would be laid on the pixels of the frame before, and
        // the kept picture could differ from the whole one.
        host.setAutoFillBackground(true);
        canvas = new CanvasWidget(&host);
        canvas->setGeometry(0, 0, kWidth, kHeight);
    }
    /// What the window's backing store holds once the repaints asked for are done: only the
    /// dirty regions painted again, each over the background, the rest kept.
    QImage shown() {
        QCoreApplication::processEvents();
        QPaintDevice* device = host.backingStore()->paintDevice();
        // The cast below holds only for an image device; any other gives a null image, which the
        // test rejects before its first step.
        if (device == nullptr || device->devType() != QInternal::Image) return {};
        // A deep copy: the next repaint writes into the same memory, and the kept picture has to
        // survive the whole one.
        return static_cast<const QImage*>(device)->copy();
    }
    /// The same after a repaint of the whole window.
    QImage whole() {
        host.repaint();
        return shown();
    }

    QWidget host;
    CanvasWidget* canvas;
};

/// Where the first pixel that differs is, if one does.
std::optional<QPoint> first_difference(const QImage& a, const QImage& b) {
    // Compares exact device pixels row by row, with no tolerance. The second picture must be at
    // least as large as the first, which holds for two pictures of one window. A null first
    // picture has no rows and counts as equal, hence the test's check for a null picture before
    // the steps.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
        }
    }
    return std::nullopt;
}

void keep_pictures(const std::string& name, const QImage& kept, const QImage& whole) {
    const std::filesystem::path folder = std::filesystem::path(TARVEX_TOOLKIT_ARTIFACTS_DIR);
    std::filesystem::create_directories(folder);
    kept.save(QString::fromStdString((folder / (name + "_kept.png")).string()));
    whole.save(QString::fromStdString((folder / (name + "_whole.png")).string()));
}

struct Scene {
    std::vector<Node> nodes;
};

TEST(CanvasDamage, RepaintingOnlyWhatChangedGivesTheWholeRepaintsPictureAtEveryRatio) {
    for (const qreal ratio : tarvex_testing::kScreenRatios) {
        for (const std::uint32_t seed : kSeeds) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " seed " << seed);
            Window window;
            ASSERT_TRUE(tarvex_testing::show_at_ratio(window.host, ratio));
            SceneMaker maker(seed);
            // Shared by the loop, which edits it in place, and by the draw function, which reads
            // its current nodes when called and keeps it alive as long as the program.
            auto scene = std::make_shared<Scene>(Scene{maker.scene()});
            struct None {};
            Program<None, None> program;
            program.draw = [scene](const None&, Frame& frame, Rectangle, std::optional<Point>) {
                for (const Node& node : scene->nodes)
                    draw(node, frame);
            };
            window.canvas->set_program(erase(std::move(program)));
            window.canvas->refresh();
            // Gives the first step a complete picture to start from, and stops the test where the
            // window's pixels cannot be read as an image.
            ASSERT_FALSE(window.whole().isNull()) << "no backing store to read";
            // Must pass 40 / 3, which is 13 in whole numbers, so at least 14 steps have to cause
            // damage.
            int repainted_steps = 0;
            for (int step = 0; step < kSteps; ++step) {
                SCOPED_TRACE(::testing::Message() << "step " << step);
                const bool changed = maker.change(scene->nodes);
                window.canvas->refresh();
                const QRegion damage = window.canvas->last_damage();
                // Checked one way only: an edit may have no visible effect, so a changed scene
                // with empty damage is no failure by itself.
                if (!changed) {
                    EXPECT_TRUE(damage.isEmpty()) << "an unchanged frame repaints";
                }
                repainted_steps += damage.isEmpty() ? 0 : 1;
                // The order matters: the whole repaint would overwrite what the damage alone
                // produced. It also leaves a complete picture behind for the next step, so a
                // difference belongs to the step that finds it, not to an earlier one.
                const QImage kept = window.shown();
                const QImage whole = window.whole();
                if (const auto at = first_difference(kept, whole)) {
                    const std::string name = "canvas_damage_ratio" + std::to_string(ratio) +
                                             "_seed" + std::to_string(seed) + "_step" +
                                             std::to_string(step);
                    keep_pictures(name, kept, whole);
                    FAIL() << "the kept picture differs at device pixel " << at->x() << ", "
                           << at->y() << " (pictures " << name << ")";
                }
            }
            // Most changes show: the check is not of empty frames.
            EXPECT_GT(repainted_steps, kSteps / 3);
        }
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
