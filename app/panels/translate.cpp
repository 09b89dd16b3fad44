/*
 * Translates interface strings from the Spanish text used in the code into English, Portuguese or
 * French. kRows is a fixed array of Spanish keys with their three translations. The first
 * translate() call in a language other than Spanish turns kRows into a hash map keyed by the
 * Spanish text, and stores French already passed through frenchSpacing. The current language is a
 * single process-wide int reached through uiLanguage(). translate() reads it unclamped on every
 * call, while uiLanguageCode() and pickLocalized() clamp it to 0..3 first. pickLocalized() serves
 * texts that arrive with their own four versions instead of going through kRows.
 */
#include "app/panels/translate.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "app/panels/french_spacing.h"
#include "app/panels/translate_internal.h"

namespace cvl {

namespace {

// Keys are compared byte for byte: case, accents and trailing blanks count.
// French puts a blank before ":" and ";".
constexpr TranslationRow kRows[] = {
    {"Proyecto", {"Project", "Projeto", "Projet"}},
    {"Estructuras imprimibles para tablas", {"Printable structures for boards", "Estruturas imprimíveis para pranchas", "Structures imprimables pour planches"}},
    {"Idioma", {"Language", "Idioma", "Langue"}},
    {"Abrir tabla...  (STL / Shape3d .s3dx)", {"Open board...  (STL / Shape3d .s3dx)", "Abrir prancha...  (STL / Shape3d .s3dx)", "Ouvrir une planche...  (STL / Shape3d .s3dx)"}},
    {"Abrir proyecto...", {"Open project...", "Abrir projeto...", "Ouvrir un projet..."}},
    {"Guardar proyecto...", {"Save project...", "Salvar projeto...", "Enregistrer le projet..."}},
    {"Proyecto guardado en ", {"Project saved to ", "Projeto salvo em ", "Projet enregistré dans "}},
    {"No se pudo guardar el proyecto.", {"Could not save the project.", "Não foi possível salvar o projeto.", "Impossible d'enregistrer le projet."}},
    {"Tabla", {"Board", "Prancha", "Planche"}},
    {"Largo", {"Length", "Comprimento", "Longueur"}},
    {"Ancho", {"Width", "Largura", "Largeur"}},
    {"Espesor", {"Thickness", "Espessura", "Épaisseur"}},
    {"Volumen", {"Volume", "Volume", "Volume"}},
    {"archivo", {"file", "arquivo", "fichier"}},
    {"Orientación e importación", {"Orientation and import", "Orientação e importação", "Orientation et importation"}},
    {"Unidades", {"Units", "Unidades", "Unités"}},
    {"Automático", {"Automatic", "Automático", "Automatique"}},
    {"pulgadas", {"inches", "polegadas", "pouces"}},
    {"Invertir cubierta / fondo", {"Flip deck / bottom", "Inverter deck / fundo", "Inverser pont / carène"}},
    {"Invertir morro / cola", {"Flip nose / tail", "Inverter bico / rabeta", "Inverser nose / tail"}},
    {"Abre una tabla exportada de BoardCAD, Shape3d u otro editor (STL), o un diseño de Shape3d (.s3dx).", {"Opens a board exported from BoardCAD, Shape3d or another editor (STL), or a Shape3d design (.s3dx).", "Abre uma prancha exportada do BoardCAD, Shape3d ou outro editor (STL), ou um projeto do Shape3d (.s3dx).", "Ouvre une planche exportée de BoardCAD, Shape3d ou d'un autre éditeur (STL), ou un design Shape3d (.s3dx)."}},
    {"Importando tabla...", {"Importing board...", "Importando prancha...", "Importation de la planche..."}},
    {"Reimportando...", {"Reimporting...", "Reimportando...", "Réimportation..."}},
    {"Estructura", {"Structure", "Estrutura", "Structure"}},
    {"Restaurar valores por defecto", {"Restore defaults", "Restaurar valores padrão", "Rétablir les valeurs par défaut"}},
    {"Patrón interior", {"Interior pattern", "Padrão interno", "Motif intérieur"}},
    {"Patrón", {"Pattern", "Padrão", "Motif"}},
    {"Panal hexagonal", {"Hexagonal honeycomb", "Colmeia hexagonal", "Nid d'abeille hexagonal"}},
    {"Isogrid (triángulos)", {"Isogrid (triangles)", "Isogrid (triângulos)", "Isogrid (triangles)"}},
    {"Rombos", {"Diamonds", "Losangos", "Losanges"}},
    {"Generativo (flujo)", {"Generative (flow)", "Generativo (fluxo)", "Génératif (flux)"}},
    {"Sin patrón", {"No pattern", "Sem padrão", "Sans motif"}},
    {"Paredes", {"Walls", "Paredes", "Parois"}},
    {"Vigas en I (pestañas + postes)", {"I-beams (flanges + posts)", "Vigas em I (abas + pilares)", "Poutres en I (semelles + montants)"}},
    {"Macizas", {"Solid", "Maciças", "Pleines"}},
    {"Celda (mm)", {"Cell (mm)", "Célula (mm)", "Cellule (mm)"}},
    {"Tamaño de cada celda del patrón", {"Size of each pattern cell", "Tamanho de cada célula do padrão", "Taille de chaque cellule du motif"}},
    {"Pared (mm)", {"Wall (mm)", "Parede (mm)", "Paroi (mm)"}},
    {"Ancho de las paredes o pestañas", {"Width of the walls or flanges", "Largura das paredes ou abas", "Largeur des parois ou semelles"}},
    {"Redondeo (mm)", {"Rounding (mm)", "Arredondamento (mm)", "Arrondi (mm)"}},
    {"Radio en las esquinas de cada celda", {"Corner radius of each cell", "Raio nos cantos de cada célula", "Rayon aux coins de chaque cellule"}},
    {"Giro (°)", {"Rotation (°)", "Rotação (°)", "Rotation (°)"}},
    {"Semilla", {"Seed", "Semente", "Graine"}},
    {"Otra", {"New", "Outra", "Autre"}},
    {"Relajación", {"Relaxation", "Relaxamento", "Relaxation"}},
    {"Gradiente cola", {"Tail gradient", "Gradiente na rabeta", "Gradient vers le tail"}},
    {"Celdas más pequeñas hacia la cola (zona de quillas)", {"Smaller cells towards the tail (fin area)", "Células menores em direção à rabeta (zona das quilhas)", "Cellules plus petites vers le tail (zone des ailerons)"}},
    {"Simétrico", {"Symmetric", "Simétrico", "Symétrique"}},
    {"Ángulo rombo (°)", {"Diamond angle (°)", "Ângulo do losango (°)", "Angle du losange (°)"}},
    {"Anillos (mm)", {"Rings (mm)", "Anéis (mm)", "Anneaux (mm)"}},
    {"Separación de las líneas que siguen el contorno (0 = sin)", {"Spacing of the lines that follow the outline (0 = none)", "Espaçamento das linhas que seguem o contorno (0 = sem)", "Espacement des lignes qui suivent le contour (0 = aucune)"}},
    {"Nervios (mm)", {"Ribs (mm)", "Nervuras (mm)", "Nervures (mm)"}},
    {"Separación de los nervios curvos (0 = sin)", {"Spacing of the curved ribs (0 = none)", "Espaçamento das nervuras curvas (0 = sem)", "Espacement des nervures courbes (0 = aucune)"}},
    {"Curvatura (mm)", {"Curvature (mm)", "Curvatura (mm)", "Courbure (mm)"}},
    {"Vigas en I", {"I-beams", "Vigas em I", "Poutres en I"}},
    {"Alto pestaña (mm)", {"Flange height (mm)", "Altura da aba (mm)", "Hauteur de semelle (mm)"}},
    {"Ancho poste (mm)", {"Post width (mm)", "Largura do pilar (mm)", "Largeur du montant (mm)"}},
    {"Brazo poste (mm)", {"Post arm (mm)", "Braço do pilar (mm)", "Bras du montant (mm)"}},
    {"Agujero pasador (mm)", {"Pin hole (mm)", "Furo do pino (mm)", "Trou de goupille (mm)"}},
    {"Agujero vertical en cada nudo (0 = sin agujero)", {"Vertical hole at each node (0 = no hole)", "Furo vertical em cada nó (0 = sem furo)", "Trou vertical à chaque nœud (0 = sans trou)"}},
    {"Canto", {"Rail", "Borda", "Rail"}},
    {"Margen interior (mm)", {"Inner margin (mm)", "Margem interna (mm)", "Marge intérieure (mm)"}},
    {"Ancho del canto medido hacia dentro siguiendo la curva. La superficie exterior es la del archivo original.", {"Rail width measured inwards along the curve. The outer surface is that of the original file.", "Largura da borda medida para dentro seguindo a curva. A superfície externa é a do arquivo original.", "Largeur du rail mesurée vers l'intérieur en suivant la courbe. La surface extérieure est celle du fichier d'origine."}},
    {"Tipo de canto", {"Rail type", "Tipo de borda", "Type de rail"}},
    {"Macizo", {"Solid", "Maciça", "Plein"}},
    {"Hueco (doble pared)", {"Hollow (double wall)", "Oca (parede dupla)", "Creux (double paroi)"}},
    {"Celosía", {"Truss", "Treliça", "Treillis"}},
    {"Pared canto (mm)", {"Rail wall (mm)", "Parede da borda (mm)", "Paroi du rail (mm)"}},
    {"Paso tirantes (mm)", {"Tie spacing (mm)", "Passo dos tirantes (mm)", "Pas des tirants (mm)"}},
    {"Piel arriba (mm)", {"Top skin (mm)", "Laminado em cima (mm)", "Peau dessus (mm)"}},
    {"Grosor del laminado que irá encima (0 = forma exacta)", {"Thickness of the lamination that goes on top (0 = exact shape)", "Espessura do laminado que irá por cima (0 = forma exata)", "Épaisseur de la stratification qui ira dessus (0 = forme exacte)"}},
    {"Piel abajo (mm)", {"Bottom skin (mm)", "Laminado embaixo (mm)", "Peau dessous (mm)"}},
    {"Largueros", {"Stringers", "Longarinas", "Lisses"}},
    {"Larguero central (mm)", {"Centre stringer (mm)", "Longarina central (mm)", "Lisse centrale (mm)"}},
    {"0 = sin larguero", {"0 = no stringer", "0 = sem longarina", "0 = sans lisse"}},
    {"Largueros laterales a (mm)", {"Side stringers at (mm)", "Longarinas laterais a (mm)", "Lisses latérales à (mm)"}},
    {"Distancia al centro de los largueros laterales (0 = sin). Los cortes longitudinales siguen los largueros.", {"Distance of the side stringers from the centre (0 = none). The lengthwise cuts follow the stringers.", "Distância das longarinas laterais ao centro (0 = sem). Os cortes longitudinais seguem as longarinas.", "Distance des lisses latérales au centre (0 = aucune). Les coupes longitudinales suivent les lisses."}},
    {"Quillas", {"Fins", "Quilhas", "Ailerons"}},
    {"Configuración", {"Setup", "Configuração", "Configuration"}},
    {"Del archivo .s3dx (o thruster)", {"From the .s3dx file (or thruster)", "Do arquivo .s3dx (ou thruster)", "Du fichier .s3dx (ou thruster)"}},
    {"Las del archivo .s3dx", {"Those of the .s3dx file", "As do arquivo .s3dx", "Ceux du fichier .s3dx"}},
    {"Sin quillas", {"No fins", "Sem quilhas", "Sans ailerons"}},
    {"Sistema de cajetín", {"Fin box system", "Sistema de caixa", "Système de boîtier"}},
    {"A medida", {"Custom", "Sob medida", "Sur mesure"}},
    {"Usar medidas del cajetín del .s3dx", {"Use the fin box sizes of the .s3dx", "Usar as medidas da caixa do .s3dx", "Utiliser les dimensions du boîtier du .s3dx"}},
    {"Largo hueco (mm)", {"Cavity length (mm)", "Comprimento do vão (mm)", "Longueur de la cavité (mm)"}},
    {"Ancho hueco (mm)", {"Cavity width (mm)", "Largura do vão (mm)", "Largeur de la cavité (mm)"}},
    {"Profundidad (mm)", {"Depth (mm)", "Profundidade (mm)", "Profondeur (mm)"}},
    {"Radio esquinas (mm)", {"Corner radius (mm)", "Raio dos cantos (mm)", "Rayon des coins (mm)"}},
    {"Cant laterales (°)", {"Side cant (°)", "Cant laterais (°)", "Cant latéraux (°)"}},
    {"Inclinación hacia el canto de las quillas laterales", {"Tilt of the side fins towards the rail", "Inclinação das quilhas laterais em direção à borda", "Inclinaison des ailerons latéraux vers le rail"}},
    {"Toe laterales (°)", {"Side toe (°)", "Toe laterais (°)", "Toe latéraux (°)"}},
    {"Giro de la parte delantera del cajetín hacia el larguero", {"Turn of the front of the fin box towards the stringer", "Giro da parte dianteira da caixa em direção à longarina", "Rotation de l'avant du boîtier vers la lisse"}},
    {"Pared cajetín (mm)", {"Fin box wall (mm)", "Parede da caixa (mm)", "Paroi du boîtier (mm)"}},
    {"Holgura (mm)", {"Clearance (mm)", "Folga (mm)", "Jeu (mm)"}},
    {"Juego por lado entre el cajetín y su hueco", {"Play per side between the fin box and its cavity", "Folga por lado entre a caixa e seu vão", "Jeu par côté entre le boîtier et sa cavité"}},
    {"FCS II impreso", {"Printed FCS II", "FCS II impresso", "FCS II imprimé"}},
    {"Material macizo alrededor de cada cajetín", {"Solid material around each fin box", "Material maciço em volta de cada caixa", "Matière pleine autour de chaque boîtier"}},
    {"Medidas aproximadas: comprueba con tu cajetín o su plantilla de fresado antes de imprimir.", {"Approximate sizes: check them against your fin box or its routing template before printing.", "Medidas aproximadas: confira com a sua caixa ou o gabarito de fresagem antes de imprimir.", "Dimensions approximatives : vérifiez-les avec votre boîtier ou son gabarit de fraisage avant d'imprimer."}},
    {"Posiciones (mm desde la cola y desde el centro)", {"Positions (mm from the tail and from the centre)", "Posições (mm a partir da rabeta e do centro)", "Positions (mm depuis le tail et depuis le centre)"}},
    {"Genera la estructura para ver las quillas.", {"Generate the structure to see the fins.", "Gere a estrutura para ver as quilhas.", "Générez la structure pour voir les ailerons."}},
    {"Editadas a mano", {"Edited by hand", "Editadas à mão", "Modifiés à la main"}},
    {"Volver a la configuración", {"Back to the setup", "Voltar à configuração", "Revenir à la configuration"}},
    {"Tapones", {"Plugs", "Plugs", "Plugs"}},
    {"Tapón de leash", {"Leash plug", "Plug do leash", "Plug de leash"}},
    {"Tapón de aireado", {"Vent plug", "Plug de respiro", "Plug d'aération"}},
    {"Posición automática", {"Automatic position", "Posição automática", "Position automatique"}},
    {"Diámetro (mm)", {"Diameter (mm)", "Diâmetro (mm)", "Diamètre (mm)"}},
    {"Agujeros en las paredes", {"Holes in the walls", "Furos nas paredes", "Trous dans les parois"}},
    {"Conectar todas las celdas", {"Connect all cells", "Conectar todas as células", "Relier toutes les cellules"}},
    {"Agujeros redondos en largueros, encolados y paredes macizas para que pase la resina y el aire", {"Round holes in stringers, glue walls and solid walls so that resin and air can pass", "Furos redondos nas longarinas, colagens e paredes maciças para a resina e o ar passarem", "Trous ronds dans les lisses, les collages et les parois pleines pour laisser passer la résine et l'air"}},
    {"Separación (mm)", {"Spacing (mm)", "Espaçamento (mm)", "Espacement (mm)"}},
    {"Impresora", {"Printer", "Impressora", "Imprimante"}},
    {"Modelo", {"Model", "Modelo", "Modèle"}},
    {"Personalizada", {"Custom", "Personalizada", "Personnalisée"}},
    {"Cama X·Y·Z (mm)", {"Bed X·Y·Z (mm)", "Mesa X·Y·Z (mm)", "Plateau X·Y·Z (mm)"}},
    {"Margen cama (mm)", {"Bed margin (mm)", "Margem da mesa (mm)", "Marge du plateau (mm)"}},
    {"Pared encolado (mm)", {"Glue wall (mm)", "Parede de colagem (mm)", "Paroi de collage (mm)"}},
    {"Pared que se añade a cada lado de un corte para encolar", {"Wall added on each side of a cut for gluing", "Parede acrescentada a cada lado de um corte para colar", "Paroi ajoutée de chaque côté d'une coupe pour le collage"}},
    {"Primer corte por el larguero", {"First cut along the stringer", "Primeiro corte pela longarina", "Première coupe le long de la lisse"}},
    {"Regenerar al cambiar", {"Regenerate on change", "Regenerar ao mudar", "Régénérer à chaque modification"}},
    {"Generar estructura y piezas", {"Generate structure and pieces", "Gerar estrutura e peças", "Générer la structure et les pièces"}},
    {"Generando estructura...", {"Generating structure...", "Gerando estrutura...", "Génération de la structure..."}},
    {"Regenerando...", {"Regenerating...", "Regenerando...", "Régénération..."}},
    {"Piezas", {"Pieces", "Peças", "Pièces"}},
    {"Todavía no hay piezas.", {"No pieces yet.", "Ainda não há peças.", "Pas encore de pièces."}},
    {"piezas", {"pieces", "peças", "pièces"}},
    {"piezas no caben en la impresora", {"pieces do not fit the printer", "peças não cabem na impressora", "pièces ne tiennent pas dans l'imprimante"}},
    {"piezas con aristas sin cerrar", {"pieces with open edges", "peças com arestas abertas", "pièces avec des arêtes ouvertes"}},
    {"Exportar STL e informe...", {"Export STL and report...", "Exportar STL e relatório...", "Exporter STL et rapport..."}},
    {"Exportando...", {"Exporting...", "Exportando...", "Exportation..."}},
    {"Abrir carpeta", {"Open folder", "Abrir pasta", "Ouvrir le dossier"}},
    {"Pieza", {"Piece", "Peça", "Pièce"}},
    {"Tamaño (mm)", {"Size (mm)", "Tamanho (mm)", "Taille (mm)"}},
    {"Peso", {"Weight", "Peso", "Poids"}},
    {"Registro", {"Log", "Registro", "Journal"}},
    {"Planta", {"Top", "Planta", "Dessus"}},
    {"Perfil", {"Profile", "Perfil", "Profil"}},
    {"Pieza en cama", {"Piece on bed", "Peça na mesa", "Pièce sur le plateau"}},
    {"Explosionar", {"Explode", "Explodir", "Éclater"}},
    {"Solo tabla", {"Board only", "Só a prancha", "Planche seule"}},
    {"Abre una tabla para empezar", {"Open a board to start", "Abra uma prancha para começar", "Ouvrez une planche pour commencer"}},
    {"Corvel Studio listo. Abre una tabla (STL o Shape3d .s3dx).", {"Corvel Studio ready. Open a board (STL or Shape3d .s3dx).", "Corvel Studio pronto. Abra uma prancha (STL ou Shape3d .s3dx).", "Corvel Studio est prêt. Ouvrez une planche (STL ou Shape3d .s3dx)."}},
    {"Material", {"Material", "Material", "Matériau"}},
    {"Créditos", {"Credits", "Créditos", "Crédits"}},
    {"Versión", {"Version", "Versão", "Version"}},
    {"Creado por", {"Created by", "Criado por", "Créé par"}},
    {"Actualizaciones", {"Updates", "Atualizações", "Mises à jour"}},
    {"GPL 3.0+ con excepción de runtime", {"GPL 3.0+ with runtime exception", "GPL 3.0+ com exceção de runtime", "GPL 3.0+ avec exception de runtime"}},
    {"Buscar actualizaciones", {"Check for updates", "Procurar atualizações", "Rechercher des mises à jour"}},
    {"Buscando actualizaciones...", {"Checking for updates...", "Procurando atualizações...", "Recherche de mises à jour..."}},
    {"Tienes la última versión.", {"You have the latest version.", "Você tem a versão mais recente.", "Vous avez la dernière version."}},
    {"Hay una versión nueva:", {"A new version is available:", "Há uma nova versão:", "Une nouvelle version est disponible :"}},
    {"Descargar", {"Download", "Baixar", "Télécharger"}},
    {"Ver", {"View", "Ver", "Voir"}},
    {"No se pudo comprobar si hay versiones nuevas.", {"Could not check for new versions.", "Não foi possível verificar se há versões novas.", "Impossible de vérifier s'il existe de nouvelles versions."}},
    {"Programas y librerías de terceros", {"Third-party programs and libraries", "Programas e bibliotecas de terceiros", "Programmes et bibliothèques tiers"}},
    {"Ver licencias", {"View licences", "Ver licenças", "Voir les licences"}},
    {"Manual de uso", {"User manual", "Manual de uso", "Manuel d'utilisation"}},
    {"Web", {"Website", "Site", "Site web"}},
    {"Nueva versión disponible:", {"New version available:", "Nova versão disponível:", "Nouvelle version disponible :"}},
    {"Formatos: STL de cualquier editor y diseños de Shape3d (.s3dx).", {"Formats: STL from any editor and Shape3d designs (.s3dx).", "Formatos: STL de qualquer editor e projetos do Shape3d (.s3dx).", "Formats : STL de n'importe quel éditeur et designs Shape3d (.s3dx)."}},
    {"Shape3d y BoardCAD son de sus respectivos autores; Corvel no está afiliado a ellos.", {"Shape3d and BoardCAD belong to their respective authors; Corvel is not affiliated with them.", "Shape3d e BoardCAD pertencem aos seus respectivos autores; o Corvel não é afiliado a eles.", "Shape3d et BoardCAD appartiennent à leurs auteurs respectifs ; Corvel n'y est pas affilié."}},
    {"Importar estructura...", {"Import structure...", "Importar estrutura...", "Importer une structure..."}},
    {"Exportar estructura...", {"Export structure...", "Exportar estrutura...", "Exporter la structure..."}},
    {"Aplica una estructura guardada (o la de un proyecto) a la tabla abierta.", {"Applies a saved structure (or that of a project) to the open board.", "Aplica uma estrutura salva (ou a de um projeto) à prancha aberta.", "Applique une structure enregistrée (ou celle d'un projet) à la planche ouverte."}},
    {"Guarda solo la estructura (patrón, paredes, canto, largueros, quillas y tapones) para usarla con otras tablas.", {"Saves only the structure (pattern, walls, rail, stringers, fins and plugs) to use it with other boards.", "Salva só a estrutura (padrão, paredes, borda, longarinas, quilhas e plugs) para usá-la com outras pranchas.", "Enregistre uniquement la structure (motif, parois, rail, lisses, ailerons et plugs) pour l'utiliser avec d'autres planches."}},
    {"Estructura guardada en ", {"Structure saved to ", "Estrutura salva em ", "Structure enregistrée dans "}},
    {"Estructura cargada de ", {"Structure loaded from ", "Estrutura carregada de ", "Structure chargée depuis "}},
    {"No se pudo guardar la estructura.", {"Could not save the structure.", "Não foi possível salvar a estrutura.", "Impossible d'enregistrer la structure."}},
    {"Avisar de versiones nuevas", {"Announce new versions", "Avisar sobre versões novas", "Signaler les nouvelles versions"}},
    {"Al iniciar, el programa consulta la web para saber si hay versiones nuevas y si esta versión sigue activa. Solo se envía la versión del programa; ningún dato tuyo ni de tus tablas.", {"At start-up, the program asks the website whether there are new versions and whether this version is still active. Only the program's version is sent; no data about you or your boards.", "Ao iniciar, o programa consulta o site para saber se há versões novas e se esta versão continua ativa. Só é enviada a versão do programa; nenhum dado seu nem das suas pranchas.", "Au démarrage, le programme consulte le site web pour savoir s'il existe de nouvelles versions et si cette version est toujours active. Seule la version du programme est envoyée ; aucune donnée sur vous ni sur vos planches."}},
    {"Esta versión de Corvel Studio ha dejado de funcionar. Descarga la versión nueva en la web.", {"This version of Corvel Studio has stopped working. Download the new version from the website.", "Esta versão do Corvel Studio deixou de funcionar. Baixe a versão nova no site.", "Cette version de Corvel Studio ne fonctionne plus. Téléchargez la nouvelle version sur le site web."}},
    {"Ir a la web", {"Go to the website", "Ir para o site", "Aller sur le site web"}},
    {"Cerrar el programa", {"Close the program", "Fechar o programa", "Fermer le programme"}},
    {"%s: %s no se admite, queda %s (%s)", {"%s: %s is not accepted, set to %s (%s)", "%s: %s não é aceito, fica %s (%s)", "%s : %s n'est pas accepté, valeur retenue : %s (%s)"}},
    {"%s: \"%s\" no es un número, queda %s", {"%s: \"%s\" is not a number, kept at %s", "%s: \"%s\" não é um número, fica %s", "%s : « %s » n'est pas un nombre, valeur conservée : %s"}},
    {"No se pudieron guardar los ajustes.", {"Could not save the settings.", "Não foi possível salvar as configurações.", "Impossible d'enregistrer les réglages."}},
};

// Set only from inside the table's one-time initializer. It therefore stays false while no lookup
// has happened and while every lookup has been in Spanish, because translate() returns before
// touching the table. It is atomic so translationTableBuilt() can read it from any thread without
// racing the thread that builds the table.
std::atomic<bool> tableBuilt{false};

// A row's texts as shown: French with its no-break spaces.
struct ShownTexts {
    // Points straight at the string literal in kRows, which lasts for the whole program, so
    // translate() can return it without copying.
    const char* en;
    // Also a pointer into kRows; Portuguese is shown exactly as written in the row.
    const char* pt;
    // An owned string, because frenchSpacing() returns a new text with the no-break spaces
    // inserted. translate() hands out its c_str(), which is valid only while this string is left
    // unmodified.
    std::string fr;
};

using Table = std::unordered_map<std::string_view, ShownTexts>;

// Built at the first lookup; the function-local static makes that safe if two
// threads ever get there together. Its texts never move once built.
const Table& translationTable()
{
    // The map is filled inside the lambda and only then used to initialize the static, so no
    // caller can see a partly filled table.
    static const Table table = [] {
        Table t;
        // Reserving room for every row up front means filling the map triggers no rehashing.
        t.reserve(std::size(kRows));
        // Keys are string_views onto the Spanish literals in kRows, so they hash and compare as
        // exact byte sequences. emplace leaves an existing key untouched, so if a Spanish text
        // appeared twice, the earlier row would be the one used.
        for (const TranslationRow& r : kRows)
            t.emplace(r.es, ShownTexts{r.entry.en, r.entry.pt, frenchSpacing(r.entry.fr)});
        // This is the only place the flag is written, so it turns true at most once and never
        // returns to false.
        tableBuilt = true;
        // Returned by value into the static. The string_view keys stay valid through the move
        // because they point into kRows, not into t.
        return t;
    }();
    return table;
}

// Used wherever the language indexes a four-element array, so an out-of-range uiLanguage() cannot
// read past it: 7 becomes 3 (French) and -2 becomes 0 (Spanish).
int clampedLanguage()
{
    return std::clamp(uiLanguage(), 0, 3);
}

} // namespace

// Returns a reference, so the same call both reads and sets the language: uiLanguage() = 3
// switches every later translate() to French. The stored value is not checked here, which is why
// the array-indexing callers clamp it.
int& uiLanguage()
{
    // A function-local static, so it holds 0 (Spanish) before any caller can read it, whatever the
    // order in which other files' statics are initialized.
    static int language = 0;
    return language;
}

// Matches the argument by its content, not its address, so any buffer holding the same bytes as a
// kRows key finds that row. The result is either the argument itself or text owned by kRows or the
// static table, so it never needs freeing. When the argument comes back, it lives only as long as
// the caller's buffer.
const char* translate(const char* spanish)
{
    // Read once into a local, so the early return and the switch below act on the same value.
    const int lang = uiLanguage();
    // Spanish returns before translationTable() is reached, so a session that stays in Spanish
    // never builds the map or runs frenchSpacing(). A null argument comes back as null and never
    // reaches find(), where turning it into a string_view would need a zero-terminated string.
    if (lang == 0 || spanish == nullptr)
        return spanish;
    // The first call in a non-Spanish language pays for building the whole map here; every later
    // call only hashes.
    const Table& table = translationTable();
    // The const char* becomes a string_view by measuring up to its terminating zero, and the match
    // is then byte for byte. "Idioma " with a trailing blank, or "idioma", both miss the "Idioma"
    // row.
    auto it = table.find(spanish);
    // Texts without a row come back unchanged, so the interface shows the Spanish wording rather
    // than nothing.
    if (it == table.end())
        return spanish;
    // Values outside 1..3 fall to default and give Spanish, because uiLanguage() is not clamped
    // here. A negative value still pays for the lookup above, since only 0 returns early.
    switch (lang) {
    case 1: return it->second.en;
    case 2: return it->second.pt;
    // French is the only case whose returned text differs from the literal in kRows: it carries
    // the no-break spaces added when the table was built.
    case 3: return it->second.fr.c_str();
    default: return spanish;
    }
}

// Clamped, so even an out-of-range language yields one of the four codes: a stored 5 gives "fr".
// The pointer refers to a literal in kUiLanguages and needs no freeing.
const char* uiLanguageCode()
{
    return kUiLanguages[clampedLanguage()].code;
}

// Inverse of uiLanguageCode() for the valid codes, with exact, case-sensitive matching: "fr" gives
// 3, while "FR", "fr " or an empty view give 0.
int uiLanguageFromCode(std::string_view code)
{
    // Starts at 1 because 0 is also the fallback: "es" and every unknown code end at the same
    // return 0 below.
    for (int i = 1; i < int(kUiLanguages.size()); ++i)
        if (code == kUiLanguages[i].code)
            return i;
    return 0;
}

// Chooses among texts supplied by the caller in es, en, pt, fr order and never looks into kRows,
// so it works for texts the table does not hold. Unlike translate(), it returns a new string on
// each call.
std::string pickLocalized(const std::array<std::string, 4>& texts)
{
    // Clamped because lang indexes the four-element array directly; an unclamped 4 would read past
    // its end.
    const int lang = clampedLanguage();
    const std::string& own = texts[lang];
    // French gets frenchSpacing() here, matching the French column of the table, but only when it
    // is the selected language's own text.
    if (!own.empty())
        return lang == 3 ? frenchSpacing(own) : own;
    // The fallback scans from index 0. With English selected and texts {"Hola", "", "Olá", ""},
    // the result is "Hola", because Spanish comes before Portuguese. A French text reached this
    // way, with es, en and pt all empty and a language other than French selected, is returned
    // without frenchSpacing().
    for (const std::string& t : texts)
        if (!t.empty())
            return t;
    // When all four texts are empty, the result is an empty string, never a null pointer.
    return {};
}

// Gives read-only access to kRows without copying: the span covers the same static array the
// lookup map is built from, and its size is the row count.
std::span<const TranslationRow> translationRows()
{
    return kRows;
}

// Reports whether the lookup map has been built. That happens only after translate() has run with
// a language other than Spanish. The atomic load can be called from any thread.
bool translationTableBuilt()
{
    return tableBuilt;
}

} // namespace cvl
