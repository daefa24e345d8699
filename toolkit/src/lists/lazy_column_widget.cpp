#include "lists/lazy_column_widget.hpp"

#include "controls/measure.hpp"
#include "lists/lazy_column.hpp"

#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvex_toolkit::lists {
namespace {

// A slice of background measuring: short enough to leave a frame its time.
constexpr qint64 kSliceNanoseconds = 2'000'000;
// Rows measured between looks at the clock.
constexpr std::size_t kRowsBetweenClocks = 8;
// The rows built beyond the part in view, either side: at least this, else half the room.
constexpr float kMinMargin = 100;

int whole(float pixels) { return static_cast<int>(std::ceil(pixels)); }

// The height `item` takes at `width` in the content's column, as the column asks it.
float item_height(QLayoutItem& item, int width) {
    return static_cast<float>(item.hasHeightForWidth() ? item.heightForWidth(width)
                                                       : item.sizeHint().height());
}

} // namespace

LazyColumnWidget::LazyColumnWidget(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Qt's layout item asks a widget without a layout for its height through its policy.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { measure_slice(); });
}

LazyColumnWidget::~LazyColumnWidget() {
    for (const QPointer<QWidget>& ancestor : watched_) {
        if (ancestor) ancestor->removeEventFilter(this);
    }
}

void LazyColumnWidget::set_rows(std::shared_ptr<const element::LazyRows> rows, float spacing) {
    if (rows == rows_ && spacing == spacing_) return;
    rows_ = std::move(rows);
    spacing_ = spacing;
    heights_ = Heights{};
    other_heights_ = Heights{};
    // The check tells the layout if the new rows are of another height.
    check_soon();
}

void LazyColumnWidget::measure_for(int width) const {
    if (heights_.width == width) return;
    heights_ = Heights{};
    heights_.width = width;
    const std::size_t count = rows_ ? rows_->size() : 0;
    heights_.heights.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        heights_.heights.push_back(rows_->estimate(index, static_cast<float>(width)));
    }
    heights_.measured.assign(count, false);
}

void LazyColumnWidget::measure_row(std::size_t index) const {
    heights_.measured[index] = true;
    // A row only its widgets can size keeps its guess until it is made.
    if (const std::optional<float> height = controls::measured_height(
            *rows_->row(index), static_cast<float>(heights_.width), font())) {
        heights_.heights[index] = *height;
        heights_.layout.reset();
    }
}

void LazyColumnWidget::measure_down_to(float bottom) const {
    const std::size_t count = heights_.heights.size();
    while (heights_.prefix < count && heights_.prefix_bottom < bottom) {
        if (!heights_.measured[heights_.prefix]) measure_row(heights_.prefix);
        heights_.prefix_bottom += heights_.heights[heights_.prefix] + spacing_;
        ++heights_.prefix;
    }
}

const RowLayout& LazyColumnWidget::layout() const {
    if (!heights_.layout) heights_.layout.emplace(heights_.heights, spacing_);
    return *heights_.layout;
}

LazyColumnWidget::InView LazyColumnWidget::in_view() const {
    constexpr int kFar = std::numeric_limits<int>::max() / 4;
    QRect shown(-kFar, -kFar, 2 * kFar, 2 * kFar);
    QPoint offset;
    for (const QWidget* at = this; !at->isWindow() && at->parentWidget() != nullptr;) {
        offset += at->pos();
        at = at->parentWidget();
        shown &= at->rect().translated(-offset);
    }
    if (shown.isEmpty()) return {};
    return {.top = static_cast<float>(shown.top()),
            .bottom = static_cast<float>(shown.top() + shown.height()),
            .room = static_cast<float>(shown.height())};
}

RowSpan LazyColumnWidget::span_for(const InView& view) const {
    if (view.room <= 0) return {};
    const float margin = std::max(view.room / 2, kMinMargin);
    const float top = std::max(view.top - margin, 0.0f);
    const float bottom = view.bottom + margin;
    measure_down_to(bottom);
    const RowLayout& rows = layout();
    if (top >= rows.total() || bottom <= 0) return {};
    return {rows.row_at(top), std::min(rows.row_at(bottom) + 1, rows.size())};
}

RowSpan LazyColumnWidget::begin_build(RowSpan initial) {
    building_ = initial;
    if (rows_ && laid_out()) {
        measure_for(width());
        building_ = span_for(in_view());
    }
    return building_;
}

void LazyColumnWidget::set_content(QWidget* content) {
    content_ = content;
    held_ = building_;
    place_content();
}

void LazyColumnWidget::place_content() {
    if (!content_ || !rows_ || width() <= 0) return;
    measure_for(width());
    const int top = held_.empty() ? 0 : static_cast<int>(std::lround(layout().top(held_.first)));
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width())
                                                     : content_->sizeHint().height();
    const QRect place(0, top, width(), height);
    if (content_->geometry() != place) content_->setGeometry(place);
}

void LazyColumnWidget::take_content_heights() {
    if (!content_ || !rows_ || width() <= 0) return;
    QLayout* column = content_->layout();
    if (column == nullptr || static_cast<std::size_t>(column->count()) != held_.size()) return;
    measure_for(width());
    bool changed = false;
    for (std::size_t at = 0; at < held_.size(); ++at) {
        const std::size_t index = held_.first + at;
        const float made = item_height(*column->itemAt(static_cast<int>(at)), width());
        const float delta = made - heights_.heights[index];
        heights_.measured[index] = true;
        if (std::abs(delta) < 0.5f) continue;
        // The widgets know best: what measuring got wrong stops here.
        heights_.heights[index] = made;
        if (index < heights_.prefix) heights_.prefix_bottom += delta;
        changed = true;
    }
    if (!changed) return;
    heights_.layout.reset();
    place_content();
    updateGeometry();
}

QSize LazyColumnWidget::sizeHint() const {
    const int width_now = width() > 0 ? width() : static_cast<int>(kUnsizedWidth);
    const int natural = content_ ? content_->sizeHint().width() : 0;
    return {std::max(natural, 0), heightForWidth(width_now)};
}

QSize LazyColumnWidget::minimumSizeHint() const { return {0, 0}; }

bool LazyColumnWidget::hasHeightForWidth() const { return true; }

int LazyColumnWidget::heightForWidth(int width) const {
    if (!rows_) return 0;
    // Asked at another width than its own (a scroll area asks at its width, bar and all), the
    // rows measured at its own width are kept: starting them again at each asking, the slices
    // went on at the other width and the layout kept a height made of guesses.
    const bool foreign = laid_out() && width != this->width();
    if (foreign) std::swap(heights_, other_heights_);
    measure_for(width);
    measure_down_to(kUnsizedRoom);
    const int total = whole(layout().total());
    if (foreign) std::swap(heights_, other_heights_);
    return total;
}

bool LazyColumnWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // The content's rows changed their size.
        place_content();
        check_soon();
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
        watch_ancestors();
        check_soon();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LazyColumnWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_content();
    check_soon();
}

void LazyColumnWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    check_soon();
}

bool LazyColumnWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) check_soon();
    return QWidget::eventFilter(watched, event);
}

void LazyColumnWidget::watch_ancestors() {
    for (const QPointer<QWidget>& ancestor : watched_) {
        if (ancestor) ancestor->removeEventFilter(this);
    }
    watched_.clear();
    for (QWidget* at = parentWidget(); at != nullptr; at = at->parentWidget()) {
        at->installEventFilter(this);
        watched_.emplace_back(at);
        if (at->isWindow()) break;
    }
}

void LazyColumnWidget::check_soon() {
    if (check_queued_) return;
    check_queued_ = true;
    // Building inside Qt's layout pass would change widgets that are being laid out.
    QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
}

bool LazyColumnWidget::laid_out() const {
    // A widget made a moment ago has a default size before any layout gave it one.
    return parentWidget() != nullptr && testAttribute(Qt::WA_Resized) && width() > 0;
}

void LazyColumnWidget::check() {
    check_queued_ = false;
    if (!rows_ || !laid_out()) return;
    measure_for(width());
    take_content_heights();
    const InView view = in_view();
    const RowSpan wanted = span_for(view);
    const RowSpan shown =
        view.room > 0 ? RowSpan{layout().row_at(std::max(view.top, 0.0f)),
                                std::min(layout().row_at(view.bottom) + 1, layout().size())}
                      : RowSpan{};
    const bool missing = !held_.holds(shown);
    // After a jump or a resize most rows held may be far from view: let them go.
    const bool too_many = held_.size() > 2 * wanted.size() + 16;
    if ((missing || too_many) && on_rebuild_) on_rebuild_();
    const int total = whole(layout().total());
    if (total != last_total_) {
        last_total_ = total;
        updateGeometry();
    }
    if (heights_.prefix < heights_.heights.size() && isVisible() && !slices_.isActive()) {
        slices_.start();
    }
}

void LazyColumnWidget::measure_slice() {
    if (!rows_ || heights_.width <= 0 || !isVisible()) return;
    QElapsedTimer clock;
    clock.start();
    const std::size_t count = heights_.heights.size();
    while (heights_.prefix < count && clock.nsecsElapsed() < kSliceNanoseconds) {
        const std::size_t until = std::min(count, heights_.prefix + kRowsBetweenClocks);
        while (heights_.prefix < until) {
            measure_down_to(heights_.prefix_bottom + 1);
        }
    }
    if (heights_.prefix < count) {
        slices_.start();
        return;
    }
    // Told once, when all is measured: each slice's small change would lay the page out and
    // paint it again.
    const int total = whole(layout().total());
    if (total != last_total_) {
        last_total_ = total;
        updateGeometry();
    }
}

} // namespace tarvex_toolkit::lists
