/*
 * Checks the translation table from translationRows, which is keyed by Spanish text with English,
 * Portuguese and French columns, against the exact key list and against rules of form each
 * translation must keep. The other tests set the process-wide uiLanguage() and call translate,
 * uiLanguageCode, uiLanguageFromCode and pickLocalized. The Language fixture restores that global
 * afterwards so one test's choice does not leak into the next. Language numbers 0 to 3 stand for
 * es, en, pt and fr, the same order used by textsOf and kUiLanguages.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/french_spacing.h"
#include "app/panels/translate_internal.h"

using namespace cvl;

namespace {

// Every key the panels use, in table order; a key that differs by one byte
// would leave its label untranslated.
const char* const expectedKeys[] = {
    "Proyecto",
    "Estructuras imprimibles para tablas",
    "Idioma",
    "Abrir tabla...  (STL / Shape3d .s3dx)",
    "Abrir proyecto...",
    "Guardar proyecto...",
    "Proyecto guardado en ",
    "No se pudo guardar el proyecto.",
    "Tabla",
    "Largo",
    "Ancho",
    "Espesor",
    "Volumen",
    "archivo",
    "Orientación e importación",
    "Unidades",
    "Automático",
    "pulgadas",
    "Invertir cubierta / fondo",
    "Invertir morro / cola",
    "Abre una tabla exportada de BoardCAD, Shape3d u otro editor (STL), o un diseño de Shape3d (.s3dx).",
    "Importando tabla...",
    "Reimportando...",
    "Estructura",
    "Restaurar valores por defecto",
    "Patrón interior",
    "Patrón",
    "Panal hexagonal",
    "Isogrid (triángulos)",
    "Rombos",
    "Generativo (flujo)",
    "Sin patrón",
    "Paredes",
    "Vigas en I (pestañas + postes)",
    "Macizas",
    "Celda (mm)",
    "Tamaño de cada celda del patrón",
    "Pared (mm)",
    "Ancho de las paredes o pestañas",
    "Redondeo (mm)",
    "Radio en las esquinas de cada celda",
    "Giro (°)",
    "Semilla",
    "Otra",
    "Relajación",
    "Gradiente cola",
    "Celdas más pequeñas hacia la cola (zona de quillas)",
    "Simétrico",
    "Ángulo rombo (°)",
    "Anillos (mm)",
    "Separación de las líneas que siguen el contorno (0 = sin)",
    "Nervios (mm)",
    "Separación de los nervios curvos (0 = sin)",
    "Curvatura (mm)",
    "Vigas en I",
    "Alto pestaña (mm)",
    "Ancho poste (mm)",
    "Brazo poste (mm)",
    "Agujero pasador (mm)",
    "Agujero vertical en cada nudo (0 = sin agujero)",
    "Canto",
    "Margen interior (mm)",
    "Ancho del canto medido hacia dentro siguiendo la curva. La superficie exterior es la del archivo original.",
    "Tipo de canto",
    "Macizo",
    "Hueco (doble pared)",
    "Celosía",
    "Pared canto (mm)",
    "Paso tirantes (mm)",
    "Piel arriba (mm)",
    "Grosor del laminado que irá encima (0 = forma exacta)",
    "Piel abajo (mm)",
    "Largueros",
    "Larguero central (mm)",
    "0 = sin larguero",
    "Largueros laterales a (mm)",
    "Distancia al centro de los largueros laterales (0 = sin). Los cortes longitudinales siguen los largueros.",
    "Quillas",
    "Configuración",
    "Del archivo .s3dx (o thruster)",
    "Las del archivo .s3dx",
    "Sin quillas",
    "Sistema de cajetín",
    "A medida",
    "Usar medidas del cajetín del .s3dx",
    "Largo hueco (mm)",
    "Ancho hueco (mm)",
    "Profundidad (mm)",
    "Radio esquinas (mm)",
    "Cant laterales (°)",
    "Inclinación hacia el canto de las quillas laterales",
    "Toe laterales (°)",
    "Giro de la parte delantera del cajetín hacia el larguero",
    "Pared cajetín (mm)",
    "Holgura (mm)",
    "Juego por lado entre el cajetín y su hueco",
    "FCS II impreso",
    "Material macizo alrededor de cada cajetín",
    "Medidas aproximadas: comprueba con tu cajetín o su plantilla de fresado antes de imprimir.",
    "Posiciones (mm desde la cola y desde el centro)",
    "Genera la estructura para ver las quillas.",
    "Editadas a mano",
    "Volver a la configuración",
    "Tapones",
    "Tapón de leash",
    "Tapón de aireado",
    "Posición automática",
    "Diámetro (mm)",
    "Agujeros en las paredes",
    "Conectar todas las celdas",
    "Agujeros redondos en largueros, encolados y paredes macizas para que pase la resina y el aire",
    "Separación (mm)",
    "Impresora",
    "Modelo",
    "Personalizada",
    "Cama X·Y·Z (mm)",
    "Margen cama (mm)",
    "Pared encolado (mm)",
    "Pared que se añade a cada lado de un corte para encolar",
    "Primer corte por el larguero",
    "Regenerar al cambiar",
    "Generar estructura y piezas",
    "Generando estructura...",
    "Regenerando...",
    "Piezas",
    "Todavía no hay piezas.",
    "piezas",
    "piezas no caben en la impresora",
    "piezas con aristas sin cerrar",
    "Exportar STL e informe...",
    "Exportando...",
    "Abrir carpeta",
    "Pieza",
    "Tamaño (mm)",
    "Peso",
    "Registro",
    "Planta",
    "Perfil",
    "Pieza en cama",
    "Explosionar",
    "Solo tabla",
    "Abre una tabla para empezar",
    "Corvel Studio listo. Abre una tabla (STL o Shape3d .s3dx).",
    "Material",
    "Créditos",
    "Versión",
    "Creado por",
    "Actualizaciones",
    "GPL 3.0+ con excepción de runtime",
    "Buscar actualizaciones",
    "Buscando actualizaciones...",
    "Tienes la última versión.",
    "Hay una versión nueva:",
    "Descargar",
    "Ver",
    "No se pudo comprobar si hay versiones nuevas.",
    "Programas y librerías de terceros",
    "Ver licencias",
    "Manual de uso",
    "Web",
    "Nueva versión disponible:",
    "Formatos: STL de cualquier editor y diseños de Shape3d (.s3dx).",
    "Shape3d y BoardCAD son de sus respectivos autores; Corvel no está afiliado a ellos.",
    "Importar estructura...",
    "Exportar estructura...",
    "Aplica una estructura guardada (o la de un proyecto) a la tabla abierta.",
    "Guarda solo la estructura (patrón, paredes, canto, largueros, quillas y tapones) para usarla con otras tablas.",
    "Estructura guardada en ",
    "Estructura cargada de ",
    "No se pudo guardar la estructura.",
    "Avisar de versiones nuevas",
    "Al iniciar, el programa consulta la web para saber si hay versiones nuevas y si esta versión sigue activa. Solo se envía la versión del programa; ningún dato tuyo ni de tus tablas.",
    "Esta versión de Corvel Studio ha dejado de funcionar. Descarga la versión nueva en la web.",
    "Ir a la web",
    "Cerrar el programa",
    "%s: %s no se admite, queda %s (%s)",
    "%s: \"%s\" no es un número, queda %s",
    "No se pudieron guardar los ajustes.",
};

// Fixture for the tests that change uiLanguage(). It records the value in SetUp and writes it back
// in TearDown, even when an assertion ends the test early.
class Language : public ::testing::Test {
protected:
    void SetUp() override { saved = uiLanguage(); }
    void TearDown() override { uiLanguage() = saved; }
    int saved = 0;
};

bool endsWith(std::string_view s, std::string_view end)
{
    // The size check comes first so that substr is never given a start beyond the end.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Code points of a UTF-8 text; false when it is not valid UTF-8.
bool decodeUtf8(std::string_view s, std::vector<char32_t>& out)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // n is the number of continuation bytes the lead byte announces: 0xxxxxxx gives 0,
        // 110xxxxx gives 1, 1110xxxx gives 2 and 11110xxx gives 3. A continuation byte, or any
        // byte from 0xF8 up, gives −1 and fails.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For n > 0 this requires i + n < size, so every continuation byte must exist; a lone
        // "\xC3" at i = 0 of a 1-byte text fails. For ASCII the added 1 makes the test always
        // pass.
        if (n < 0 || i + n >= s.size() + (n == 0))
            return false;
        // The lead byte keeps only its payload bits: mask 0x1F for two-byte sequences, 0x0F for
        // three and 0x07 for four.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            unsigned char t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits, so C3 B1 gives (0x03 << 6) | 0x31 = 0xF1,
            // which is ñ.
            cp = (cp << 6) | (t & 0x3F);
        }
        out.push_back(cp);
        i += n + 1;
    }
    return true;
}

// The glyph ranges loaded into the interface fonts.
bool hasGlyph(char32_t c)
{
    // Accepts Latin-1 from 0x20 to 0xFF, Œ and œ, the dashes, quotes and ellipsis of General
    // Punctuation up to 0x2027, and the Arrows block; any other code point in a translation would
    // have no glyph.
    return (c >= 0x20 && c <= 0xFF) || (c >= 0x152 && c <= 0x153) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2190 && c <= 0x21FF);
}

std::vector<std::string_view> textsOf(const TranslationRow& r)
{
    // Spanish comes first, then the entry's columns in language-number order, so each text is
    // checked by the same rules as its key.
    return {r.es, r.entry.en, r.entry.pt, r.entry.fr};
}

} // namespace

TEST_F(Language, SpanishNeverBuildsTheTable)
{
    // Whether the table is built is process-wide state, so this can only be checked before any
    // other test has looked up another language.
    if (translationTableBuilt())
        GTEST_SKIP() << "an earlier test in this process built the table";
    uiLanguage() = 0;
    const char* text = "Registro";
    // EXPECT_EQ on two const char* compares addresses, so Spanish must hand back the caller's own
    // pointer and not a copy from the table.
    EXPECT_EQ(translate(text), text);
    for (const TranslationRow& r : translationRows())
        EXPECT_EQ(translate(r.es), r.es);
    EXPECT_FALSE(translationTableBuilt());
}

TEST(TranslationTable, HoldsExactlyTheKeysInOrder)
{
    auto rows = translationRows();
    // Both counts are checked so that a key added on either side fails here, before the row-by-row
    // comparison reports every later key as shifted.
    ASSERT_EQ(rows.size(), 178u);
    ASSERT_EQ(std::size(expectedKeys), 178u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(rows[i].es, expectedKeys[i]) << "row " << i;
    std::set<std::string_view> unique;
    // set::insert returns false in .second when the key was already present.
    for (const TranslationRow& r : rows)
        EXPECT_TRUE(unique.insert(r.es).second) << "duplicate key " << r.es;
}

TEST(TranslationTable, EveryRowIsCompleteAndKeepsItsForm)
{
    for (const TranslationRow& r : translationRows()) {
        std::string_view es = r.es;
        for (std::string_view t : textsOf(r)) {
            SCOPED_TRACE(std::string(es) + " -> " + std::string(t));
            ASSERT_FALSE(t.empty());
            // A text followed by a file name must keep its trailing blank.
            EXPECT_EQ(endsWith(t, " "), endsWith(es, " "));
            EXPECT_EQ(endsWith(t, "..."), endsWith(es, "..."));
            EXPECT_EQ(endsWith(t, ":"), endsWith(es, ":"));
            EXPECT_EQ(endsWith(t, "."), endsWith(es, "."));
            // Units, the file extension, the bed axes, the "...  (" run of the open-board label
            // and printf-style % markers must appear in a translation exactly when they appear in
            // its key.
            for (std::string_view kept : {"(mm)", "(°)", ".s3dx", "X·Y·Z", "...  (", "%", "###"})
                EXPECT_EQ(t.find(kept) != std::string_view::npos, es.find(kept) != std::string_view::npos) << kept;
            std::vector<char32_t> cps;
            // An ASSERT here stops the whole test on invalid UTF-8, because its code points could
            // not be checked against hasGlyph.
            ASSERT_TRUE(decodeUtf8(t, cps));
            for (char32_t c : cps)
                EXPECT_TRUE(hasGlyph(c)) << "U+" << std::hex << uint32_t(c);
        }
    }
}

// Raw French texts hold an ordinary blank before ':' and ';', and translate shows them through
// frenchSpacing, as the every-row test expects. Requiring at least five such marks keeps the test
// from passing on a table that has none.
TEST(TranslationTable, FrenchPutsABlankBeforeColonAndSemicolon)
{
    int seen = 0;
    for (const TranslationRow& r : translationRows()) {
        std::string_view fr = r.entry.fr;
        for (size_t i = 0; i < fr.size(); ++i) {
            if (fr[i] != ':' && fr[i] != ';')
                continue;
            ++seen;
            EXPECT_TRUE(i > 0 && fr[i - 1] == ' ') << fr;
        }
    }
    EXPECT_GE(seen, 5);
}

TEST(TranslationTable, KnownRows)
{
    // Spot-checks a few rows by value; the 'found' flag fails a row whose Spanish key has
    // disappeared from the table.
    struct Row { const char *es, *en, *pt, *fr; };
    const Row known[] = {
        {"Proyecto", "Project", "Projeto", "Projet"},
        {"Tabla", "Board", "Prancha", "Planche"},
        {"Canto", "Rail", "Borda", "Rail"},
        {"Largueros", "Stringers", "Longarinas", "Lisses"},
        {"Quillas", "Fins", "Quilhas", "Ailerons"},
        {"Sistema de cajetín", "Fin box system", "Sistema de caixa", "Système de boîtier"},
        {"Tapones", "Plugs", "Plugs", "Plugs"},
        {"Piel arriba (mm)", "Top skin (mm)", "Laminado em cima (mm)", "Peau dessus (mm)"},
        {"Cama X·Y·Z (mm)", "Bed X·Y·Z (mm)", "Mesa X·Y·Z (mm)", "Plateau X·Y·Z (mm)"},
        {"Otra", "New", "Outra", "Autre"},
        {"Registro", "Log", "Registro", "Journal"},
        {"Hay una versión nueva:", "A new version is available:", "Há uma nova versão:",
         "Une nouvelle version est disponible :"},
        {"Corvel Studio listo. Abre una tabla (STL o Shape3d .s3dx).",
         "Corvel Studio ready. Open a board (STL or Shape3d .s3dx).",
         "Corvel Studio pronto. Abra uma prancha (STL ou Shape3d .s3dx).",
         "Corvel Studio est prêt. Ouvrez une planche (STL ou Shape3d .s3dx)."},
    };
    for (const Row& k : known) {
        bool found = false;
        for (const TranslationRow& r : translationRows()) {
            if (std::strcmp(r.es, k.es) != 0)
                continue;
            found = true;
            EXPECT_STREQ(r.entry.en, k.en);
            EXPECT_STREQ(r.entry.pt, k.pt);
            EXPECT_STREQ(r.entry.fr, k.fr);
        }
        EXPECT_TRUE(found) << k.es;
    }
}

TEST_F(Language, EveryRowIsFoundInEveryLanguage)
{
    // Languages 1 to 3 map to the en, pt and fr columns, while 0 is Spanish and returns the key
    // itself.
    for (int lang = 1; lang <= 3; ++lang) {
        uiLanguage() = lang;
        for (const TranslationRow& r : translationRows()) {
            // French is shown with its no-break spaces.
            const std::string want = lang == 1 ? r.entry.en : lang == 2 ? r.entry.pt : frenchSpacing(r.entry.fr);
            // Looked up from a copy: keys match by content, not by address.
            std::string key = r.es;
            // want is a std::string, so this compares text and not pointers.
            EXPECT_EQ(translate(key.c_str()), want) << r.es;
        }
    }
    EXPECT_TRUE(translationTableBuilt());
}

TEST_F(Language, LookupIsExact)
{
    uiLanguage() = 1;
    EXPECT_STREQ(translate("Registro"), "Log");
    EXPECT_STREQ(translate("Proyecto guardado en "), "Project saved to ");
    // Lookup matches whole bytes only, so different case, leading or trailing blanks, or a missing
    // trailing blank all miss. The empty text and any text not in the table come back as the same
    // pointer.
    for (const char* text : {"registro", "Registro ", " Registro", "REGISTRO", "Proyecto guardado en", "x (mm)", ""})
        EXPECT_EQ(translate(text), text) << '"' << text << '"';
}

TEST_F(Language, UnknownTextOrLanguageComesBackUnchanged)
{
    for (int lang : {INT_MIN, -1, 0, 1, 2, 3, 4, 7, INT_MAX}) {
        uiLanguage() = lang;
        const char* unknown = "x (mm)";
        EXPECT_EQ(translate(unknown), unknown) << lang;
        // Out of range, translate behaves like Spanish and returns the key, even though
        // uiLanguageCode clamps the same numbers to "es" or "fr" in the next test.
        if (lang < 0 || lang > 3) {
            const char* known = "Registro";
            EXPECT_EQ(translate(known), known) << lang;
        }
    }
}

TEST_F(Language, CodeIsClamped)
{
    // Values below 0 clamp to "es" and values above 3 clamp to "fr"; for example, 7 gives "fr".
    const std::pair<int, const char*> cases[] = {
        {INT_MIN, "es"}, {-1, "es"}, {0, "es"}, {1, "en"}, {2, "pt"}, {3, "fr"}, {4, "fr"}, {7, "fr"}, {INT_MAX, "fr"},
    };
    for (auto [lang, code] : cases) {
        uiLanguage() = lang;
        EXPECT_STREQ(uiLanguageCode(), code) << lang;
    }
}

TEST(LanguageCode, FromCommandLine)
{
    // Only the exact lowercase code of another language selects it. "es", other letter case,
    // unknown codes, empty text and trailing blanks all give 0.
    const std::pair<const char*, int> cases[] = {
        {"en", 1}, {"pt", 2}, {"fr", 3}, {"es", 0}, {"EN", 0}, {"Fr", 0}, {"de", 0}, {"", 0}, {"en ", 0},
    };
    for (auto [code, lang] : cases)
        EXPECT_EQ(uiLanguageFromCode(code), lang) << '"' << code << '"';
}

TEST_F(Language, PickLocalized)
{
    struct Case {
        int lang;
        std::array<std::string, 4> texts;
        std::string want;
    };
    // The language is clamped as for codes (−5 becomes es, 9 becomes fr) and its text is taken.
    // When that text is empty, the first non-empty text in es, en, pt, fr order is used, and "" is
    // returned only when all four are empty.
    const Case cases[] = {
        {0, {"es", "en", "pt", "fr"}, "es"},
        {1, {"es", "en", "pt", "fr"}, "en"},
        {2, {"es", "en", "pt", "fr"}, "pt"},
        {3, {"es", "en", "pt", "fr"}, "fr"},
        {2, {"es", "en", "", "fr"}, "es"},       // first non-empty, not the neighbour
        {0, {"", "", "", "fr"}, "fr"},
        {3, {"", "en", "", ""}, "en"},
        {1, {"", "", "pt", "fr"}, "pt"},
        {-5, {"es", "en", "pt", "fr"}, "es"},
        {9, {"es", "en", "pt", "fr"}, "fr"},
        {9, {"es", "en", "pt", ""}, "es"},
        {2, {"", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        uiLanguage() = c.lang;
        EXPECT_EQ(pickLocalized(c.texts), c.want) << c.lang << " " << c.texts[0] << "|" << c.texts[1] << "|"
                                                  << c.texts[2] << "|" << c.texts[3];
    }
}

TEST(LanguageList, CodesAndNames)
{
    // Each entry sits at its language number, so kUiLanguages[uiLanguage()] holds the current code
    // and name for values 0 to 3.
    EXPECT_STREQ(kUiLanguages[0].code, "es");
    EXPECT_STREQ(kUiLanguages[1].code, "en");
    EXPECT_STREQ(kUiLanguages[2].code, "pt");
    EXPECT_STREQ(kUiLanguages[3].code, "fr");
    EXPECT_STREQ(kUiLanguages[0].name, "Español");
    EXPECT_STREQ(kUiLanguages[1].name, "English");
    EXPECT_STREQ(kUiLanguages[2].name, "Português");
    EXPECT_STREQ(kUiLanguages[3].name, "Français");
}
