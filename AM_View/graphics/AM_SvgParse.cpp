// The traversal takes more named template parameters than Boost.Parameter allows by default.
#define BOOST_PARAMETER_MAX_ARITY 12

#include "AM_View/graphics/AM_SvgParse.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
using Matrix = std::array<double, 6>; // a b c d e f, as SVG writes it
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// The product applies n first, then m. With m a shift by 10 in x and n a scaling by 2 the result
// is {2, 0, 0, 2, 10, 0}, which takes x = 3 to 16; the other order would give 26.
Matrix multiply(const Matrix& m, const Matrix& n)
{
    return {m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],        m[0] * n[2] + m[2] * n[3],
            m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

// Works in double and narrows to float at the very end, so rounding does not build up along a
// chain of transforms.
vec2 apply(const Matrix& m, double x, double y)
{
    return {static_cast<float>(m[0] * x + m[2] * y + m[4]), static_cast<float>(m[1] * x + m[3] * y + m[5])};
}

// Takes 0xRRGGBB: 0xFF8000 becomes red 1, green 128 / 255 = 0.502, blue 0. The stops are cleared
// so that nothing of an earlier gradient stays in a plain colour.
void setColour(SvgPaint& paint, int rgb)
{
    paint.kind = SvgPaint::kColour;
    paint.red = static_cast<float>((rgb >> 16) & 0xff) / 255.0f;
    paint.green = static_cast<float>((rgb >> 8) & 0xff) / 255.0f;
    paint.blue = static_cast<float>(rgb & 0xff) / 255.0f;
    paint.stops.clear();
}

// A paint as it may still refer to a gradient defined later in the document.
struct PaintRef
{
    SvgPaint paint{SvgPaint::kColour, 0.0f, 0.0f, 0.0f, {}}; // SVG's initial fill: black
    std::string gradient;                                    // fragment id of a gradient
    // Taken by resolve when the gradient id leads to no stops.
    SvgPaint fallback;
};

// A gradient without stops of its own borrows those of the gradient named by href; resolve follows
// that link.
struct Gradient
{
    std::vector<SvgGradientStop> stops;
    std::string href;
};

// What the traversal collects: shapes in document order and gradients by id.
struct Collector
{
    // This list and paints run in parallel: entry i of one belongs to entry i of the other, so
    // they must grow together.
    std::vector<SvgParsedShape> shapes;
    std::vector<std::pair<PaintRef, PaintRef>> paints; // fill, stroke of each shape
    std::map<std::string, Gradient> gradients;
    svgpp::factory::length::unitless<> lengths;
    bool haveViewport = false;
    float width = 0.0f;
    float height = 0.0f;
};

// The state an element hands down. A child context starts with a copy, so changes made in the
// child do not leak back to its parent or its siblings.
struct Style
{
    PaintRef fill;
    PaintRef stroke;
    double opacity = 1.0;
    double fillOpacity = 1.0;
    double strokeWidth = 1.0;
    bool evenOdd = false;
    Matrix transform = kIdentity;
    std::string id;
};

// SVG++ passes text as a range of iterators; this makes an owned string that can outlive the
// parser's buffers.
template <class Range>
std::string text(const Range& r)
{
    return std::string(boost::begin(r), boost::end(r));
}

// The context for svg, g and defs, and the base of the shape, gradient and stop contexts. SVG++
// calls set() for attributes, transform_matrix() for transforms and on_exit_element() at the end
// of an element. These calls are bound at compile time, so a derived class replaces
// on_exit_element by hiding it, without virtual.
class BaseContext
{
public:
    typedef svgpp::factory::length::unitless<> const length_factory_type;

    // SVG's initial paints: a black fill and no stroke.
    explicit BaseContext(Collector& c) : collector(&c) { style.stroke.paint.kind = SvgPaint::kNone; }
    // Copying the parent is how inheritance works here: the style is duplicated while the
    // collector pointer stays shared.
    BaseContext(const BaseContext& parent) = default;

    length_factory_type& length_factory() const { return collector->lengths; }

    void on_exit_element() {}

    // The element's own matrix goes on the right, so points pass through it first and through the
    // ancestors' matrices after it. The scaling from a viewBox arrives here too, because the
    // viewport policy is as_transform.
    void transform_matrix(const boost::array<double, 6>& m)
    {
        style.transform = multiply(style.transform, {m[0], m[1], m[2], m[3], m[4], m[5]});
    }

    void set_viewport(double, double, double width, double height)
    {
        // The first viewport reported is that of the outermost svg; later ones from nested svg
        // elements must not change the size of the image.
        if (collector->haveViewport) return;
        collector->haveViewport = true;
        collector->width = static_cast<float>(width);
        collector->height = static_cast<float>(height);
    }
    void set_viewbox_size(double, double) {}
    void disable_rendering() {}
    void get_reference_viewport_size(double&, double&) {}

    template <class Range>
    void set(svgpp::tag::attribute::id, const Range& r)
    {
        style.id = text(r);
    }
    void set(svgpp::tag::attribute::opacity, double v) { style.opacity = std::clamp(v, 0.0, 1.0); }
    void set(svgpp::tag::attribute::fill_opacity, double v) { style.fillOpacity = std::clamp(v, 0.0, 1.0); }
    void set(svgpp::tag::attribute::stroke_opacity, double) {}
    void set(svgpp::tag::attribute::stroke_width, double v) { style.strokeWidth = v; }
    void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::nonzero) { style.evenOdd = false; }
    void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::evenodd) { style.evenOdd = true; }
    // Values the drawing does not use, and "inherit" (children start from their
    // parent's style anyway).
    template <class Tag, class... A>
    void set(Tag, const A&...)
    {
    }
    // More specialised than the catch-all above, so overload resolution picks it for fill. The
    // argument types then choose the setPaint overload for the form the paint was written in.
    template <class... A>
    void set(svgpp::tag::attribute::fill, const A&... a)
    {
        setPaint(style.fill, a...);
    }
    template <class... A>
    void set(svgpp::tag::attribute::stroke, const A&... a)
    {
        setPaint(style.stroke, a...);
    }

protected:
    static void setPaint(PaintRef&, svgpp::tag::value::inherit) {}
    // The reset drops an inherited gradient and fallback, which resolve would otherwise bring
    // back. A fresh PaintRef is black, so the kind has to be set after it.
    static void setPaint(PaintRef& p, svgpp::tag::value::none)
    {
        p = {};
        p.paint.kind = SvgPaint::kNone;
    }
    // The color property is not among the processed attributes, so currentColor is drawn as black.
    static void setPaint(PaintRef& p, svgpp::tag::value::currentColor)
    {
        p = {};
        setColour(p.paint, 0);
    }
    static void setPaint(PaintRef& p, int rgb)
    {
        p = {};
        setColour(p.paint, rgb);
    }
    // The plain RGB value written beside an ICC colour is used, and the profile is ignored.
    static void setPaint(PaintRef& p, int rgb, svgpp::tag::skip_icc_color) { setPaint(p, rgb); }
    // Records just the id, since the gradient may stand further down in the document. The paint
    // counts as none until resolve fills it in.
    template <class Iri>
    static void setPaint(PaintRef& p, svgpp::tag::iri_fragment, const Iri& fragment)
    {
        p = {};
        p.paint.kind = SvgPaint::kNone;
        p.gradient = text(fragment);
    }
    // For a paint such as url(#glow) #ff0000: the part after the reference is parsed into a
    // temporary, and its paint is kept as the fallback, here red beside the gradient id glow.
    template <class Iri, class... Fallback>
    static void setPaint(PaintRef& p, svgpp::tag::iri_fragment, const Iri& fragment,
                         const Fallback&... fallback)
    {
        PaintRef f;
        setPaint(f, fallback...);
        p = {};
        p.paint.kind = SvgPaint::kNone;
        p.gradient = text(fragment);
        p.fallback = f.paint;
    }
    // References into other documents are never followed.
    template <class Iri>
    static void setPaint(PaintRef& p, const Iri&)
    {
        setPaint(p, svgpp::tag::value::none());
    }
    // A fallback after such a reference is still honoured, as if it had been written alone.
    template <class Iri, class First, class... Rest>
    static void setPaint(PaintRef& p, const Iri&, const First& first, const Rest&... rest)
    {
        setPaint(p, first, rest...);
    }

    // Not owned; it is a local of parseSvgText and outlives the traversal.
    Collector* collector;
    Style style;
};

// Gathers the outlines of one shape element. The path calls append points in the element's own
// coordinates, and on_exit_element transforms them and stores the shape. An outline is a start
// point followed by three points per cubic segment, so n segments take 1 + 3n points.
class ShapeContext : public BaseContext
{
public:
    explicit ShapeContext(const BaseContext& parent) : BaseContext(parent)
    {
        // At this moment style.id still holds the id copied from the nearest ancestor that has
        // one. Moving it aside lets on_exit_element tell the shape's own id, set later, from the
        // inherited one.
        groupId = style.id;
        style.id.clear();
    }

    // Each move opens a new outline. One that gets no segment keeps a single point and is dropped
    // on exit.
    void path_move_to(double x, double y, svgpp::tag::coordinate::absolute)
    {
        paths.emplace_back();
        paths.back().points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    // A line is stored as a cubic with its controls at the thirds: from (0, 0) to (9, 3) they are
    // (3, 1) and (6, 2). After a close the last point equals the start, so current() still gives
    // the right origin here.
    void path_line_to(double x, double y, svgpp::tag::coordinate::absolute)
    {
        const vec2 from = current();
        const vec2 to{static_cast<float>(x), static_cast<float>(y)};
        append({from.x + (to.x - from.x) / 3.0f, from.y + (to.y - from.y) / 3.0f},
               {from.x + (to.x - from.x) * 2.0f / 3.0f, from.y + (to.y - from.y) * 2.0f / 3.0f}, to);
    }
    void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y,
                              svgpp::tag::coordinate::absolute)
    {
        append({static_cast<float>(x1), static_cast<float>(y1)},
               {static_cast<float>(x2), static_cast<float>(y2)},
               {static_cast<float>(x), static_cast<float>(y)});
    }
    // Arcs become curves here rather than in the parser's own conversion: numbers that
    // overflow (a broken or hostile file) give angles that are not numbers, which that
    // conversion turns into a segment count without checking. Such an arc, like one with a
    // zero radius, is drawn as a straight line to its end.
    void path_elliptical_arc_to(double rx, double ry, double rotation, bool largeArc, bool sweep, double x,
                                double y, svgpp::tag::coordinate::absolute)
    {
        const vec2 from = current();
        // SVG leaves out an arc whose ends coincide. The comparison is made in float, the
        // precision in which the current point is stored.
        if (from.x == static_cast<float>(x) && from.y == static_cast<float>(y)) return;
        // SVG takes the absolute value of negative radii.
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        const double phi = rotation * (3.14159265358979323846 / 180.0);
        double cx = 0.0, cy = 0.0, theta1 = 0.0, theta2 = 0.0;
        // The centre form needs positive radii and a finite angle; without them the call is
        // skipped and the test below sends the arc to the straight line.
        if (rx > 0.0 && ry > 0.0 && std::isfinite(phi))
            svgpp::arc_endpoint_to_center<double>(from.x, from.y, x, y, rx, ry, phi, largeArc, sweep, cx, cy,
                                                  theta1, theta2);
        const bool usable = rx > 0.0 && ry > 0.0 && std::isfinite(rx) && std::isfinite(ry) && std::isfinite(phi) &&
                            std::isfinite(cx) && std::isfinite(cy) && std::isfinite(theta1) && std::isfinite(theta2);
        if (!usable)
        {
            path_line_to(x, y, svgpp::tag::coordinate::absolute());
            return;
        }
        constexpr double twoPi = 2.0 * 3.14159265358979323846;
        // Brings the end angle to the side the sweep flag asks for: from 3 to -1 with sweep, the
        // end becomes 5.28 and the arc spans 2.28 radians. Without sweep, -1 to 3 ends at -3.28
        // instead.
        if (sweep && theta2 < theta1) theta2 += twoPi;
        if (!sweep && theta2 > theta1) theta2 -= twoPi;
        typedef svgpp::arc_to_bezier<double> ArcToBezier;
        // At most a quarter turn goes into one cubic, so a half circle becomes two.
        ArcToBezier converter(cx, cy, rx, ry, phi, ArcToBezier::circle_angle_tag(), theta1, theta2,
                              ArcToBezier::max_angle_tag(), 3.14159265358979323846 / 2.0);
        // Radii far beyond the drawing put the curve's points out of a float's range; such an
        // arc is a line as well.
        std::vector<std::array<double, 6>> curves;
        // Also false for NaN, because a comparison with NaN fails. The bound stays well under the
        // largest float, about 3.4e38.
        const auto fits = [](double v) { return std::fabs(v) < 1e30; };
        // The converter's iterator fills its points in its constructor's first step; g++ cannot
        // see that through the inlined loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        for (ArcToBezier::iterator it(converter); !it.eof(); it.advance())
        {
            curves.push_back({it.p1x(), it.p1y(), it.p2x(), it.p2y(), it.p3x(), it.p3y()});
            if (!std::all_of(curves.back().begin(), curves.back().end(), fits))
            {
                path_line_to(x, y, svgpp::tag::coordinate::absolute());
                return;
            }
        }
#pragma GCC diagnostic pop
        // Appended only after the whole arc has passed the range test, so a rejected arc leaves no
        // stray curves in front of its straight line.
        for (const auto& k : curves)
            path_cubic_bezier_to(k[0], k[1], k[2], k[3], k[4], k[5], svgpp::tag::coordinate::absolute());
    }
    void path_close_subpath()
    {
        // A close before any point has nothing to return to and is ignored.
        if (paths.empty() || paths.back().points.empty()) return;
        // A closed outline always ends in a segment back to its start, of no length
        // when it is there already.
        const vec2 start = paths.back().points.front();
        path_line_to(start.x, start.y, svgpp::tag::coordinate::absolute());
        // Set after the closing line: append opens a new outline once it finds this flag, and the
        // line would then land there.
        paths.back().closed = true;
    }
    void path_exit() {}

    // Runs when the element ends and its style and transform are known. It brings the outlines
    // into document coordinates and files the shape with its still unresolved paints.
    void on_exit_element()
    {
        SvgParsedShape shape;
        shape.id = style.id.empty() ? groupId : style.id;
        shape.opacity = static_cast<float>(style.opacity);
        shape.fillOpacity = static_cast<float>(style.fillOpacity);
        // Points take the whole matrix, the stroke width just the root of its determinant: scaling
        // by 2 across and 8 down has determinant 16, so a width of 1 becomes 4.
        const Matrix& m = style.transform;
        // Strokes grow with the transform's mean scale.
        shape.strokeWidth =
            static_cast<float>(style.strokeWidth * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])));
        shape.evenOdd = style.evenOdd;
        for (SvgPath& p : paths)
        {
            // Fewer than four points means no complete segment.
            if (p.points.size() < 4) continue;
            for (vec2& v : p.points)
                v = apply(m, v.x, v.y);
            // Measured after the transform, since a mirroring matrix reverses the direction of an
            // outline.
            p.positive = isPositivelyOriented(p.points);
            shape.paths.push_back(std::move(p));
        }
        // A shape without outlines is not recorded at all. Returning before both appends keeps
        // shapes and paints in step.
        if (shape.paths.empty()) return;
        collector->shapes.push_back(std::move(shape));
        collector->paints.emplace_back(style.fill, style.stroke);
    }

private:
    // Gives the last point, and first creates an outline starting at (0, 0) if a drawing command
    // comes before any move.
    vec2 current()
    {
        if (paths.empty()) paths.emplace_back();
        SvgPath& p = paths.back();
        if (p.points.empty()) p.points.push_back({0.0f, 0.0f});
        return p.points.back();
    }
    void append(const vec2& c1, const vec2& c2, const vec2& to)
    {
        // A command after a close starts a new outline at the closed one's start.
        if (!paths.empty() && paths.back().closed)
        {
            // Copied by value, because emplace_back may move the outlines to new memory and leave
            // a reference dangling.
            const vec2 start = paths.back().points.front();
            paths.emplace_back();
            paths.back().points.push_back(start);
        }
        // Called for its effect: it makes sure there is an outline with a start point before the
        // three points are added.
        current();
        std::vector<vec2>& pts = paths.back().points;
        pts.push_back(c1);
        pts.push_back(c2);
        pts.push_back(to);
    }

    std::string groupId;
    std::vector<SvgPath> paths;
};

// Collects one gradient. Its stop children append to the public gradient member, and since
// children end before their parent, the stops are complete when on_exit_element stores them.
class GradientContext : public BaseContext
{
public:
    // Drops the inherited id; a gradient without its own would otherwise be stored under that of
    // an enclosing group.
    explicit GradientContext(const BaseContext& parent) : BaseContext(parent) { style.id.clear(); }

    using BaseContext::set;
    template <class Iri>
    void set(svgpp::tag::attribute::xlink::href, svgpp::tag::iri_fragment, const Iri& fragment)
    {
        gradient.href = text(fragment);
    }
    template <class Iri>
    void set(svgpp::tag::attribute::xlink::href, const Iri&)
    {
    }
    void on_exit_element()
    {
        // Gradients without an id cannot be referred to and are left out. If an id occurs twice,
        // the later gradient replaces the earlier one.
        if (!style.id.empty()) collector->gradients[style.id] = gradient;
    }

    Gradient gradient;
};

// Builds one stop and adds it to the enclosing gradient on exit, in document order and without
// sorting by offset.
class StopContext : public BaseContext
{
public:
    explicit StopContext(GradientContext& parent) : BaseContext(parent), owner(&parent) {}

    using BaseContext::set;
    void set(svgpp::tag::attribute::offset, double v)
    {
        stop.offset = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    void set(svgpp::tag::attribute::stop_color, int rgb)
    {
        SvgPaint p;
        setColour(p, rgb);
        stop.red = p.red;
        stop.green = p.green;
        stop.blue = p.blue;
    }
    void set(svgpp::tag::attribute::stop_color, int rgb, svgpp::tag::skip_icc_color)
    {
        set(svgpp::tag::attribute::stop_color(), rgb);
    }
    void set(svgpp::tag::attribute::stop_color, svgpp::tag::value::currentColor) {}
    void set(svgpp::tag::attribute::stop_opacity, double) {}
    void on_exit_element() { owner->gradient.stops.push_back(stop); }

private:
    // Not owned. The parent context is on the stack and lives until its children have ended.
    GradientContext* owner;
    SvgGradientStop stop;
};

// Tells SVG++ which context to create from the parent's context type and the element. Elements
// without a specialisation below get a BaseContext; a new kind of element needs an entry here and
// in ProcessedElements.
struct ChildContexts
{
    template <class Parent, class Element, class Enable = void>
    struct apply
    {
        typedef svgpp::factory::context::on_stack<BaseContext> type;
    };
};

// Covers the shape elements in one go. enable_if removes it for other elements, so it does not
// compete with the gradient specialisations.
template <class Element>
struct ChildContexts::apply<
    BaseContext, Element,
    typename boost::enable_if<boost::mpl::has_key<svgpp::traits::shape_elements, Element>>::type>
{
    typedef svgpp::factory::context::on_stack<ShapeContext> type;
};
template <>
struct ChildContexts::apply<BaseContext, svgpp::tag::element::linearGradient, void>
{
    typedef svgpp::factory::context::on_stack<GradientContext> type;
};
template <>
struct ChildContexts::apply<BaseContext, svgpp::tag::element::radialGradient, void>
{
    typedef svgpp::factory::context::on_stack<GradientContext> type;
};
// Matches on the parent too: a stop becomes a StopContext only directly inside a gradient.
template <>
struct ChildContexts::apply<GradientContext, svgpp::tag::element::stop, void>
{
    typedef svgpp::factory::context::on_stack<StopContext> type;
};

// Skin files are read the way a browser shows them: what cannot be understood is left
// out and the rest still drawn.
struct LenientErrors
{
    typedef BaseContext context_type;
    // Returning true, here and in the handlers below, tells SVG++ to carry on after the problem.
    template <class... A>
    static bool unknown_element(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool unknown_attribute(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool unexpected_attribute(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool required_attribute_not_found(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool parse_failed(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool unexpected_element(const A&...)
    {
        return true;
    }
    template <class... A>
    static bool negative_value(const A&...)
    {
        return true;
    }
    typedef boost::exception intercepted_exception_type;
    template <class E>
    static bool add_element_info(intercepted_exception_type&, const E&)
    {
        // Passes on the exception being handled, unchanged, for parseSvgText to catch. A bare
        // throw is valid only while a handler is running.
        throw;
    }
};

// The elements the traversal enters: the basic shapes and path, plus the structure and gradient
// elements listed. Others, such as text or use, are not drawn.
typedef boost::mpl::fold<
    svgpp::traits::shape_elements,
    boost::mpl::set<svgpp::tag::element::svg, svgpp::tag::element::g, svgpp::tag::element::defs,
                    svgpp::tag::element::linearGradient, svgpp::tag::element::radialGradient,
                    svgpp::tag::element::stop>::type,
    boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type ProcessedElements;

// An attribute outside this set does not reach a set() overload, so support for a new one starts
// here. A pair admits an attribute on one element only, as with offset on stop.
typedef boost::mpl::fold<
    boost::mpl::protect<boost::mpl::joint_view<svgpp::traits::shapes_attributes_by_element,
                                               svgpp::traits::viewport_attributes>>,
    boost::mpl::set<
        svgpp::tag::attribute::transform, svgpp::tag::attribute::id, svgpp::tag::attribute::fill,
        svgpp::tag::attribute::stroke, svgpp::tag::attribute::opacity, svgpp::tag::attribute::fill_opacity,
        svgpp::tag::attribute::stroke_width, svgpp::tag::attribute::fill_rule,
        boost::mpl::pair<svgpp::tag::element::stop, svgpp::tag::attribute::offset>,
        svgpp::tag::attribute::stop_color,
        boost::mpl::pair<svgpp::tag::element::linearGradient, svgpp::tag::attribute::xlink::href>,
        boost::mpl::pair<svgpp::tag::element::radialGradient, svgpp::tag::attribute::xlink::href>>::type,
    boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type ProcessedAttributes;

// Absolute coordinates and cubic curves only, as the shapes store them; arcs come to the
// shape context, which converts them itself.
struct PathPolicy : svgpp::policy::path::minimal
{
    static const bool arc_as_cubic_bezier = false;
};

// Joins the pieces above. Since all_to_path reports rectangles, circles and the like as path
// commands, ShapeContext needs no code for them.
typedef svgpp::document_traversal<
    svgpp::processed_elements<ProcessedElements>, svgpp::processed_attributes<ProcessedAttributes>,
    svgpp::viewport_policy<svgpp::policy::viewport::as_transform>, svgpp::context_factories<ChildContexts>,
    svgpp::path_policy<PathPolicy>,
    svgpp::basic_shapes_policy<svgpp::policy::basic_shapes::all_to_path>,
    svgpp::length_policy<svgpp::policy::length::forward_to_method<BaseContext>>,
    svgpp::error_policy<LenientErrors>>
    Traversal;

// Lets unique_ptr free the document on each way out of parseSvgText, including after an exception.
struct DocFree
{
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The root's own size attributes, read before the traversal: without width and height
// the drawing keeps the size of its viewBox, as image programs show it.
bool rootViewBox(xmlNode* root, double& w, double& h)
{
    // xmlGetProp returns an allocated copy, or null if the attribute is absent, which becomes an
    // empty string here. The copy has to be released with xmlFree.
    const auto attr = [root](const char* name)
    {
        xmlChar* v = xmlGetProp(root, reinterpret_cast<const xmlChar*>(name));
        std::string s = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    };
    // One of the two attributes is enough to leave the sizing to the traversal.
    if (!attr("width").empty() || !attr("height").empty()) return false;
    std::string box = attr("viewBox");
    // The numbers may be separated by commas or spaces: 0,0,64,32 gives w = 64 and h = 32. w and h
    // count only when true is returned.
    std::replace(box.begin(), box.end(), ',', ' ');
    double x = 0, y = 0;
    return std::sscanf(box.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) == 4 && w > 0 && h > 0;
}

// Turns a gradient id into stops once the whole document has been read. If a has no stops but
// refers to b, which has some, a paint naming a receives b's stops.
void resolve(const Collector& c, PaintRef& ref)
{
    if (ref.gradient.empty()) return;
    // Follow references between gradients for their stops, never round a loop.
    std::string id = ref.gradient;
    // The limit ends a loop such as a to b to a, which then gets the fallback.
    for (int hops = 0; hops < 16; ++hops)
    {
        const auto it = c.gradients.find(id);
        // Also ends a chain whose last gradient has no href, since nothing is stored under an
        // empty id.
        if (it == c.gradients.end()) break;
        if (!it->second.stops.empty())
        {
            ref.paint.kind = SvgPaint::kGradient;
            ref.paint.stops = it->second.stops;
            return;
        }
        id = it->second.href;
    }
    ref.paint = ref.fallback;
}
} // namespace

// Sums the signed trapezoids between the segment ends, which gives twice the area, and ignores the
// control points. The square (0, 0), (10, 0), (10, 10), (0, 10) gives -200 and so false; run the
// other way it gives 200 and true.
bool isPositivelyOriented(const std::vector<vec2>& p)
{
    if (p.size() < 4) return false;
    double area = 0.0;
    std::size_t previous = 0;
    for (std::size_t i = 3; i < p.size(); i += 3)
    {
        area += (static_cast<double>(p[i].x) - p[previous].x) * (static_cast<double>(p[previous].y) + p[i].y);
        previous = i;
    }
    // An open outline is measured as if a straight edge led back to its start.
    if (p[previous].x != p[0].x || p[previous].y != p[0].y)
        area += (static_cast<double>(p[0].x) - p[previous].x) * (static_cast<double>(p[previous].y) + p[0].y);
    return area > 0.0;
}

bool parseSvgText(const std::string& source, SvgImage& image, std::string& error, const char* baseUrl)
{
    // Emptied first, so a failed parse does not leave an earlier drawing in image.
    image = {};
    if (source.size() > kMaxSvgBytes)
    {
        error = "SVG text of " + std::to_string(source.size()) + " bytes refused, at most " +
                std::to_string(kMaxSvgBytes);
        return false;
    }
    // No network, no entity substitution, no external DTD; errors are ours to report.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(source.data(), static_cast<int>(source.size()),
                                                       baseUrl ? baseUrl : "skin.svg", nullptr, options));
    if (!doc)
    {
        // The parser's own message is kept as the reason. libxml2 ends it with a line break, which
        // is trimmed below.
        const xmlError* e = xmlGetLastError();
        error = std::string("not XML: ") + (e && e->message ? e->message : "unreadable");
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "svg") != 0)
    {
        error = "not an SVG document";
        return false;
    }
    Collector collector;
    double vw = 0, vh = 0;
    // Has to come before the traversal: an svg without width and height counts as 100%, and this
    // is the size that percentage is taken of.
    if (rootViewBox(root, vw, vh)) collector.lengths.set_viewport_size(vw, vh);
    try
    {
        // The root context starts with SVG's initial style; results gather in the collector, which
        // is declared outside the try block to be read after it.
        BaseContext context(collector);
        Traversal::load_document(root, context);
    }
    catch (const std::exception& e)
    {
        error = std::string("SVG not understood: ") + e.what();
        return false;
    }
    catch (...)
    {
        error = "SVG not understood";
        return false;
    }
    // Waits for the end of the traversal, because a shape may use a gradient defined after it.
    for (std::size_t i = 0; i < collector.shapes.size(); ++i)
    {
        resolve(collector, collector.paints[i].first);
        resolve(collector, collector.paints[i].second);
        collector.shapes[i].fill = collector.paints[i].first.paint;
        collector.shapes[i].stroke = collector.paints[i].second.paint;
    }
    image.width = collector.width;
    image.height = collector.height;
    image.shapes = std::move(collector.shapes);
    return true;
}
