// Page layout of the summary: cairo's PDF surface, pango for shaping, wrapping and inline bold,
// and a private fontconfig configuration holding only the three registered faces.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "reports/pdf_summary_detail.hpp"
#include "reports/pdf_summary_service.hpp"

namespace skribon::pdf_summary_service {

namespace {

// ---- Fonts ---------------------------------------------------------------------------------

std::mutex g_lock;  // guards everything below and every use of the font map
// Cleared by set_font_settings, so the next register_locked rebuilds the font map from the new
// settings.
bool g_registered = false;
// Starts from the platform defaults during static initialisation; only set_font_settings changes
// it.
FontSettings g_settings = default_font_settings();
// Stays null until the first successful registration; render creates its context from it, which is
// why write_pdf registers first under the same lock.
PangoFontMap* g_fontmap = nullptr;

// Every face scanned into the private configuration answers to the family "Arial"; weight and
// slant come from the files, so "Arial" bold is the bold file and "Arial" italic the italic one.
constexpr const char* SCAN_RULES =
    "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
    "<match target=\"scan\"><edit name=\"family\" mode=\"assign_replace\">"
    "<string>Arial</string></edit></match></fontconfig>";

// Caller must hold g_lock. Returns at once when already registered. On any failure the new
// configuration is destroyed and a SkribonError is thrown, which leaves the previous font map and
// the flag as they were.
void register_locked() {
    if (g_registered) return;
    FcConfig* cfg = FcConfigCreate();
    if (!cfg) throw SkribonError("Písma pro PDF shrnutí nelze připravit.");
    // Each failure after FcConfigCreate goes through here, so cfg is released before the exception
    // leaves.
    auto fail = [&](const std::string& message) {
        FcConfigDestroy(cfg);
        throw SkribonError(message);
    };
    // Loads SCAN_RULES before any file is added, so the rename to "Arial" applies to every face
    // scanned into this configuration.
    if (!FcConfigParseAndLoadFromMemory(cfg, reinterpret_cast<const FcChar8*>(SCAN_RULES), FcTrue))
        fail("Písma pro PDF shrnutí nelze připravit.");
    const char* names[] = {"Arial", "Arial-Bold", "Arial-Italic"};
    auto paths_in = [](const fs::path& dir, const std::string& regular, const std::string& bold,
                       const std::string& italic) {
        return std::array<fs::path, 3>{dir / platform::path_from_utf8(regular),
                                       dir / platform::path_from_utf8(bold),
                                       dir / platform::path_from_utf8(italic)};
    };
    auto all_there = [](const std::array<fs::path, 3>& files) {
        std::error_code ec;
        for (const auto& f : files)
            if (!fs::is_regular_file(f, ec)) return false;
        return true;
    };
    // The bundled Liberation faces replace the configured ones only when at least one configured
    // file is missing and all three bundled files exist. If the bundled set is also incomplete,
    // the configured paths are kept and the loop reports the first missing one.
    auto files = paths_in(g_settings.dir, g_settings.regular, g_settings.bold, g_settings.italic);
    if (!all_there(files) && !g_settings.fallback_dir.empty()) {
        auto bundled = paths_in(g_settings.fallback_dir, "LiberationSans-Regular.ttf",
                                "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf");
        if (all_there(bundled)) files = bundled;
    }
    for (int i = 0; i < 3; ++i) {
        const fs::path& file = files[i];
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            fail("Chybí písmo " + std::string(names[i]) +
                 " pro PDF shrnutí: " + platform::path_to_utf8(file));
        // A file fontconfig cannot parse can still make the add call report success, so the number
        // of application fonts is compared before and after. A file that adds no face counts as a
        // load failure.
        FcFontSet* before = FcConfigGetFonts(cfg, FcSetApplication);
        int count = before ? before->nfont : 0;
        const std::string name = platform::path_to_utf8(file);
        FcBool ok = FcConfigAppFontAddFile(cfg, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcFontSet* after = FcConfigGetFonts(cfg, FcSetApplication);
        if (!ok || !after || after->nfont <= count)
            fail("Písmo " + std::string(names[i]) +
                 " pro PDF shrnutí nelze načíst: " + platform::path_to_utf8(file));
    }
    PangoFontMap* fm = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fm) fail("Písma pro PDF shrnutí nelze připravit.");
    // After this the map keeps its own reference to cfg, so dropping ours on the next line does
    // not free the configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fm), cfg);  // takes its own reference
    FcConfigDestroy(cfg);
    // Any earlier map from previous settings is released only now, after its replacement has been
    // built.
    if (g_fontmap) g_object_unref(g_fontmap);
    g_fontmap = fm;
    g_registered = true;
}

// ---- Styles --------------------------------------------------------------------------------

constexpr double MM = 72.0 / 25.4;
// MM is 72 pt per inch divided by 25.4 mm per inch, about 2.835 pt per mm, so A4 is about 595.3 ×
// 841.9 pt.
constexpr double PAGE_WIDTH = 210 * MM, PAGE_HEIGHT = 297 * MM;
constexpr double TOP = 16 * MM, BOTTOM = 14 * MM, LEFT = 18 * MM, RIGHT = 18 * MM;
// 210 − 18 − 18 = 174 mm, about 493.2 pt, is the width of every block.
constexpr double FRAME_WIDTH = PAGE_WIDTH - LEFT - RIGHT;
// Inset on the left and on the right of each table and statistics cell; the text is wrapped to the
// cell width less twice this.
constexpr double CELL_SIDE_PADDING = 6;

struct Rgb {
    double r, g, b;
};
// Splits 0xRRGGBB into components from 0 to 1; for example 0x6b4f3a gives 107/255, 79/255 and
// 58/255.
constexpr Rgb hex(unsigned v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
constexpr Rgb BLACK = hex(0x000000);

enum class Face { kRegular, kBold, kItalic };

struct TextStyle {
    Face face;
    double size;
    double leading;  // baseline to baseline; 1.2 × size where no leading is set
    double space_before;
    double space_after;
    Rgb colour;
    bool centred = false;
};

// Throws for a name it does not know, so each Paragraph style string must be one of the six names
// below.
TextStyle style_named(const std::string& name) {
    // The title alone sets its leading to 21 pt instead of the 1.2 × 18 = 21.6 that the rule would
    // give.
    if (name == "title") return {Face::kBold, 18, 21, 0, 2, BLACK};
    if (name == "subtitle") return {Face::kRegular, 9.5, 9.5 * 1.2, 0, 12, hex(0x808080)};
    if (name == "heading") return {Face::kBold, 12, 12 * 1.2, 14, 5, hex(0x6b4f3a)};
    if (name == "body") return {Face::kRegular, 9.5, 13.5, 0, 0, BLACK};
    if (name == "small") return {Face::kRegular, 8.5, 11.5, 4, 0, hex(0x444444)};
    if (name == "empty") return {Face::kItalic, 9.5, 9.5 * 1.2, 0, 0, hex(0x808080)};
    throw SkribonError("Neznámý styl odstavce: " + name);
}
// Centred bold, for the figures in the statistics row.
const TextStyle STATS_CELL = {Face::kBold, 10, 12, 0, 0, hex(0x6b4f3a), true};
constexpr Rgb STATS_BACKGROUND = hex(0xf4f1ec);
constexpr double STATS_PADDING = 6;
constexpr Rgb GRID_COLOUR = hex(0xe8e0d5);
constexpr double GRID_WIDTH = 0.4;
// Space above and below the text in each style table row.
constexpr double TABLE_PADDING = 3.5;

// ---- Markup --------------------------------------------------------------------------------

struct Styled {
    std::string text;
    std::vector<std::pair<size_t, size_t>> bold;  // byte ranges of the text
};

// The markup the content uses: <b>, </b> and three entities; anything else is literal.
Styled parse_markup(std::string_view m) {
    Styled out;
    size_t bold_from = std::string::npos;
    for (size_t i = 0; i < m.size();) {
        auto starts = [&](std::string_view s) { return m.substr(i, s.size()) == s; };
        if (starts("<b>")) {
            if (bold_from == std::string::npos) bold_from = out.text.size();
            i += 3;
        } else if (starts("</b>")) {
            if (bold_from != std::string::npos) out.bold.emplace_back(bold_from, out.text.size());
            bold_from = std::string::npos;
            i += 4;
        } else if (starts("&amp;")) {
            out.text += '&', i += 5;
        } else if (starts("&lt;")) {
            out.text += '<', i += 4;
        } else if (starts("&gt;")) {
            out.text += '>', i += 4;
        } else {
            out.text += m[i++];
        }
    }
    if (bold_from != std::string::npos) out.bold.emplace_back(bold_from, out.text.size());
    return out;
}

// ---- Drawing -------------------------------------------------------------------------------

class Page {
  public:
    Page(cairo_t* cr, PangoContext* ctx) : cr_(cr), ctx_(ctx) {}

    // A wrapped text block of a given width, ready to measure and draw.
    struct Text {
        PangoLayout* layout = nullptr;
        TextStyle style;
        // Height is the line count times the style's leading, not pango's own extents; draw places
        // lines on the same grid, so what is measured is what is drawn.
        double height() const { return pango_layout_get_line_count(layout) * style.leading; }
        ~Text() {
            if (layout) g_object_unref(layout);
        }
        // Move-only: each Text owns one layout reference, and the vectors of Text in Flow move
        // their elements when they grow, so a copy would free the layout twice.
        Text(const Text&) = delete;
        Text(Text&& o) noexcept : layout(o.layout), style(o.style) { o.layout = nullptr; }
        Text(PangoLayout* l, TextStyle s) : layout(l), style(s) {}
    };

    // Builds a wrapped layout for the text. The size is set in absolute units, which on this PDF
    // surface are points. Width and size are multiplied by PANGO_SCALE because pango measures in
    // fixed-point units.
    Text text(const Styled& content, const TextStyle& style, double width) {
        PangoLayout* layout = pango_layout_new(ctx_);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, "Arial");
        pango_font_description_set_weight(
            desc, style.face == Face::kBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(
            desc, style.face == Face::kItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        // Breaks between words, and inside a word only when that word alone is wider than the
        // line.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, style.centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
        pango_layout_set_text(layout, content.text.data(), static_cast<int>(content.text.size()));
        if (!content.bold.empty()) {
            PangoAttrList* attrs = pango_attr_list_new();
            for (auto [from, to] : content.bold) {
                PangoAttribute* a = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
                a->start_index = static_cast<guint>(from);
                a->end_index = static_cast<guint>(to);
                pango_attr_list_insert(attrs, a);
            }
            // The layout keeps its own reference to the list, so ours is dropped at once.
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        return Text(layout, style);
    }

    // Lines at a fixed leading, the first baseline one leading down less the descent allowance.
    void draw(const Text& t, double x, double y) {
        set_colour(t.style.colour);
        PangoLayoutIter* it = pango_layout_get_iter(t.layout);
        int k = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            double baseline = y + (k + 1) * t.style.leading - 0.2 * t.style.size;
            cairo_move_to(cr_, x + static_cast<double>(logical.x) / PANGO_SCALE, baseline);
            pango_cairo_show_layout_line(cr_, pango_layout_iter_get_line_readonly(it));
            ++k;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }

    void fill(double x, double y, double w, double h, Rgb c) {
        set_colour(c);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }

    void line(double x0, double y0, double x1, double y1, double width, Rgb c) {
        set_colour(c);
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }

    // Ends the current page; cairo starts the next one on the same surface.
    void next_page() { cairo_show_page(cr_); }

  private:
    void set_colour(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    cairo_t* cr_;
    PangoContext* ctx_;
};

// Flows the blocks down the frame; a block that does not fit below others starts a new page,
// so nothing is ever cut off.
class Flow {
  public:
    explicit Flow(Page& page) : page_(page) {}

    // The room asked for includes the space before the paragraph only when it is not at the top of
    // a page, and for a heading it also includes the keep allowance. Only the paragraph's own
    // height and space after advance y_.
    void paragraph(const Paragraph& p) {
        TextStyle st = style_named(p.style);
        auto t = page_.text(parse_markup(p.markup), st, FRAME_WIDTH);
        // A heading keeps a few lines of what it heads on its page.
        const double keep = p.style == "heading" ? 3 * style_named("body").leading : 0;
        make_room((at_top_ ? 0 : st.space_before) + t.height() + keep);
        // Space before a paragraph is dropped at the top of a page.
        y_ += at_top_ ? 0 : st.space_before;
        page_.draw(t, LEFT, y_);
        y_ += t.height() + st.space_after;
        at_top_ = false;
    }

    void stats_row(const StatsRow& row) {
        // The cells share the frame equally. With four cells each is about 123.3 pt wide, and its
        // text wraps at about 111.3 pt.
        const double cw = FRAME_WIDTH / static_cast<double>(row.cells.size());
        std::vector<Page::Text> cells;
        double content = 0;
        for (const auto& cell : row.cells) {
            cells.push_back(page_.text(Styled{cell, {}}, STATS_CELL, cw - 2 * CELL_SIDE_PADDING));
            content = std::max(content, cells.back().height());
        }
        // The band is as tall as its tallest cell plus padding above and below, and is filled in
        // one piece, so the row is never split across pages.
        const double h = STATS_PADDING + content + STATS_PADDING;
        make_room(h);
        page_.fill(LEFT, y_, FRAME_WIDTH, h, STATS_BACKGROUND);
        for (size_t i = 0; i < cells.size(); ++i)
            page_.draw(cells[i], LEFT + static_cast<double>(i) * cw + CELL_SIDE_PADDING,
                       y_ + STATS_PADDING);
        y_ += h;
        at_top_ = false;
    }

    // Group, count, examples. Rows are kept whole: a page break falls between rows, and the
    // grid is drawn around each page's part.
    void style_table(const StyleTable& table) {
        // The shares 0.34, 0.1 and 0.56 add up to the whole frame width.
        const double widths[3] = {FRAME_WIDTH * 0.34, FRAME_WIDTH * 0.1, FRAME_WIDTH * 0.56};
        TextStyle label = style_named("body"), count = label, examples = style_named("small");
        examples.space_before = 0;
        count.centred = true;
        examples.colour = hex(0x555555);
        const TextStyle* styles[3] = {&label, &count, &examples};
        // Every row is laid out before anything is drawn, so each row's height is known for the
        // page-break test.
        struct Row {
            std::vector<Page::Text> cells;
            double h;
        };
        std::vector<Row> rows;
        for (const auto& cells : table.rows) {
            Row r{{}, 0};
            for (int i = 0; i < 3; ++i) {
                r.cells.push_back(page_.text(parse_markup(cells[i]), *styles[i],
                                             widths[i] - 2 * CELL_SIDE_PADDING));
                r.h = std::max(r.h, r.cells.back().height());
            }
            // A row is as tall as its tallest cell plus TABLE_PADDING above and below.
            r.h += 2 * TABLE_PADDING;
            rows.push_back(std::move(r));
        }
        // top is where the vertical rules of the current page's part begin.
        double top = y_;
        auto grid = [&](double bottom) {
            double x = LEFT;
            for (int i = 0; i <= 3; ++i) {
                page_.line(x, top, x, bottom, GRID_WIDTH, GRID_COLOUR);
                if (i < 3) x += widths[i];
            }
        };
        for (size_t k = 0; k < rows.size(); ++k) {
            // The same test as make_room, done here first so that the vertical rules of the part
            // that is ending are drawn on the old page before the page break.
            if (!at_top_ && y_ + rows[k].h > PAGE_HEIGHT - BOTTOM) {
                grid(y_);
                make_room(rows[k].h);
                top = y_;
            }
            // y_ equals top only for the first row on each page, so each part gets its own rule
            // along the top.
            if (y_ == top) page_.line(LEFT, y_, LEFT + FRAME_WIDTH, y_, GRID_WIDTH, GRID_COLOUR);
            double x = LEFT;
            for (int i = 0; i < 3; ++i) {
                page_.draw(rows[k].cells[static_cast<size_t>(i)], x + CELL_SIDE_PADDING,
                           y_ + TABLE_PADDING);
                x += widths[i];
            }
            y_ += rows[k].h;
            page_.line(LEFT, y_, LEFT + FRAME_WIDTH, y_, GRID_WIDTH, GRID_COLOUR);
            at_top_ = false;
        }
        // Closes the vertical rules of the last part.
        grid(y_);
    }

  private:
    // Never breaks at the top of a page: a block taller than the frame is drawn on a fresh page as
    // it is rather than pushed on forever.
    void make_room(double needed) {
        if (!at_top_ && y_ + needed > PAGE_HEIGHT - BOTTOM) {
            page_.next_page();
            y_ = TOP;
            at_top_ = true;
        }
    }

    Page& page_;
    // Grows downward from the top margin in points, as cairo's coordinates do.
    double y_ = TOP;
    // True on a fresh page before anything is placed; it suppresses space_before and page breaks.
    bool at_top_ = true;
};

// Cairo's write callback. A failed stream write makes cairo record an error, which render reads
// once the surface is finished.
cairo_status_t write_to_stream(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::ofstream*>(closure);
    out->write(reinterpret_cast<const char*>(data), length);
    return out->good() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Gives a name such as "summary.pdf.tmp-<thread hash>-0" in the target's own directory. The
// counter keeps names from two calls on the same thread apart, and the thread hash keeps names
// apart across threads.
fs::path temporary_beside(const fs::path& path) {
    static std::atomic<unsigned long> counter{0};
    auto tag = std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "-" +
               std::to_string(counter.fetch_add(1));
    fs::path tmp = path;
    tmp += ".tmp-" + tag;
    return tmp;
}

// Adapts a C release function to unique_ptr so that each cairo and pango handle is freed on every
// path out of render, throwing ones included.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
// g_object_unref takes an untyped pointer, so a wrapper with the exact PangoContext* signature is
// needed as the template argument.
void unref_context(PangoContext* c) { g_object_unref(c); }
using SurfacePtr =
    std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using ContextPtr = std::unique_ptr<PangoContext, Deleter<PangoContext, unref_context>>;

// Caller must hold g_lock with fonts registered, since g_fontmap is used here.
void render(const SummaryContent& content, std::ofstream& out) {
    SurfacePtr surface(
        cairo_pdf_surface_create_for_stream(write_to_stream, &out, PAGE_WIDTH, PAGE_HEIGHT));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   content.document_title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Beta Skribon");
    {
        // Inner scope: the context and the cairo_t are destroyed before the surface is finished
        // below.
        CairoPtr cr(cairo_create(surface.get()));
        ContextPtr ctx(pango_font_map_create_context(g_fontmap));
        // Unhinted metrics: positions as the font designs them, as print wants.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(ctx.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(ctx.get(), FALSE);
        // Copies the cairo context's transformation and target options into the pango context
        // before any layout is made.
        pango_cairo_update_context(cr.get(), ctx.get());
        Page page(cr.get(), ctx.get());
        Flow flow(page);
        // Each block is dispatched on its alternative; any block that is neither a Paragraph nor a
        // StatsRow is read as a StyleTable.
        for (const auto& block : content.blocks) {
            if (auto* p = std::get_if<Paragraph>(&block))
                flow.paragraph(*p);
            else if (auto* s = std::get_if<StatsRow>(&block))
                flow.stats_row(*s);
            else
                flow.style_table(std::get<StyleTable>(block));
        }
    }
    // Finishing writes the rest of the PDF through write_to_stream, so write errors show up in the
    // status only after this call.
    cairo_surface_finish(surface.get());
    cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw SkribonError(std::string("PDF shrnutí se nepodařilo vytvořit: ") +
                           cairo_status_to_string(status));
}

}  // namespace

FontSettings default_font_settings() {
#ifdef _WIN32
    // The system's own folder, wherever Windows is installed.
    std::string root = platform::env_utf8("SystemRoot");
    // Uses WINDOWS_FONTS_DIR when SystemRoot is unset or empty.
    fs::path dir =
        root.empty() ? fs::path(WINDOWS_FONTS_DIR) : platform::path_from_utf8(root) / "Fonts";
    return {dir, "arial.ttf", "arialbd.ttf", "ariali.ttf"};
#else
    return {"/usr/share/fonts/truetype/liberation2", "LiberationSans-Regular.ttf",
            "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf"};
#endif
}

FontSettings font_settings() {
    std::lock_guard lock(g_lock);
    return g_settings;
}

// Only replaces the settings. The fonts are loaded again at the next register_fonts or write_pdf,
// and until then the old font map stays in g_fontmap.
void set_font_settings(const FontSettings& settings) {
    std::lock_guard lock(g_lock);
    g_settings = settings;
    g_registered = false;
}

// Can be called on its own to find out about missing fonts early; it does nothing if registration
// already succeeded.
void register_fonts() {
    std::lock_guard lock(g_lock);
    register_locked();
}

bool detail::_fonts_registered() {
    std::lock_guard lock(g_lock);
    return g_registered;
}

// The lock is held across registration and rendering, so the settings cannot change between them.
// The PDF is written to a temporary file beside the target and renamed over it only after a
// complete, checked write. Any exception removes the temporary file, so the target is either the
// old file or the full new one.
void write_pdf(const SummaryContent& content, const fs::path& path) {
    // One summary is laid out at a time: the font map is shared and not meant for concurrent use.
    std::lock_guard lock(g_lock);
    register_locked();
    const fs::path tmp = temporary_beside(path);
    try {
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out)
                throw SkribonError("PDF shrnutí nelze zapsat: " + platform::path_to_utf8(path));
            render(content, out);
            // Closing flushes buffered output, so the stream is checked again for errors that
            // appear only at the flush.
            out.close();
            if (!out)
                throw SkribonError("PDF shrnutí nelze zapsat: " + platform::path_to_utf8(path));
        }
        std::error_code ec;
        platform::rename_over(tmp, path, ec);
        if (ec)
            throw SkribonError("PDF shrnutí nelze uložit jako " + platform::path_to_utf8(path) +
                               ": " + ec.message());
    } catch (...) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw;
    }
}

}  // namespace skribon::pdf_summary_service
