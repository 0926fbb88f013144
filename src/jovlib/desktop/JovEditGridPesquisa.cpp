/*
 * Turns the typed words into bound LIKE conditions on one column, appends them to a configurable
 * base SELECT ordered by a return column, and shows the result in a table floating over the window
 * under the edit. Key releases drive the flow: most keys arm a half-second check, Down searches at
 * once and moves focus into the grid, and Enter, Esc, double-click or focus loss close it through
 * EncerraPesquisa. EncerraPesquisa can copy the current row into per-column holders and the return
 * column into the text. ExecutaPesquisa rebuilds those holders empty on each search, so references
 * from FieldByName last only until the next search. Two flags, FFocoNoGrid and FFocoNoEdit, carry
 * across focus events whether focus is moving between the edit and the grid, so that move does not
 * close the drop-down.
 */
#include "jovlib/desktop/JovEditGridPesquisa.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "jovlib/desktop/Mensagens.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// Words longer than this are cut: the bound pattern is a VARCHAR(1000).
constexpr int kMaxPalavra = 990;

}  // namespace

// ---- holders ----

int TJovEditGridPesquisaField::AsInteger() const {
  // Surrounding blanks are trimmed first, and any text that is not an integer gives 0, so " 42 "
  // reads as 42 and "" reads as 0.
  return rtl::StrToIntDef(rtl::Trim(FValor), 0);
}
void TJovEditGridPesquisaField::SetAsInteger(int v) {
  FValor = rtl::IntToStr(v);
}
double TJovEditGridPesquisaField::AsFloat() const {
  return rtl::StrToFloatDef(rtl::Trim(FValor), 0);
}
void TJovEditGridPesquisaField::SetAsFloat(double v) {
  FValor = rtl::FloatToStr(v);
}
// Unlike AsInteger and AsFloat, there is no trim and no default value, so a value that is no date
// raises instead of reading as zero.
rtl::TDateTime TJovEditGridPesquisaField::AsDate() const {
  return rtl::StrToDate(FValor);
}
void TJovEditGridPesquisaField::SetAsDate(rtl::TDateTime v) {
  FValor = rtl::DateToStr(v);
}

// ---- the drop-down grid ----

void TJovDBGridPesquisa::SetOptions(TDBGridOptions options) {
  // Only some bits change the view. dgAlwaysShowEditor, dgConfirmDelete and dgCancelOnExit are
  // only stored, so Options() returns them.
  options_ = options;
  horizontalHeader()->setVisible(options & dgTitles);
  verticalHeader()->setVisible(options & dgIndicator);
  // One bit governs both dragging widths and moving sections, so clearing it fixes the widths and
  // the order alike.
  horizontalHeader()->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
  horizontalHeader()->setSectionsMovable(options & dgColumnResize);
  // Qt has a single switch for grid lines, so either line bit shows both kinds.
  setShowGrid(options & (dgColLines | dgRowLines));
  setTabKeyNavigation(options & dgTabs);
  setSelectionBehavior((options & dgRowSelect) ? SelectRows : SelectItems);
  setSelectionMode((options & dgMultiSelect) ? ExtendedSelection : SingleSelection);
  // With dgEditing only a double-click or the edit key opens a cell editor; without it nothing
  // starts one.
  setEditTriggers((options & dgEditing) ? EditTriggers(DoubleClicked | EditKeyPressed)
                                        : EditTriggers(NoEditTriggers));
  // Without focus the selection keeps its colour, or is not shown.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             (options & dgAlwaysShowSelection) ? p.color(QPalette::Active, QPalette::Highlight)
                                               : p.color(QPalette::Active, QPalette::Base));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             (options & dgAlwaysShowSelection)
                 ? p.color(QPalette::Active, QPalette::HighlightedText)
                 : p.color(QPalette::Active, QPalette::Text));
  setPalette(p);
}

void TJovDBGridPesquisa::SetColumns(TDBGridColumns columns) {
  columns_ = std::move(columns);
  // Applies at once. With no DataSetModel or an empty list, AplicaColunas does nothing, and the
  // next search applies the list.
  AplicaColunas();
}

void TJovDBGridPesquisa::AplicaColunas() {
  auto* modelo = qobject_cast<DataSetModel*>(model());
  // With no list the model's own columns stay, all shown under their own titles.
  if (!modelo || columns_.empty()) return;
  QHeaderView* titulos = horizontalHeader();
  int destino = 0;
  // Marks the result columns already placed, so a field listed twice is placed only once and
  // unlisted columns can be hidden afterwards.
  std::vector<bool> listada(static_cast<size_t>(modelo->columnCount()), false);
  for (const TDBGridColumn& coluna : columns_) {
    int c = 0;
    // Finds the model column whose field name matches, ignoring case. c ends at columnCount when
    // the result has no such field, and that entry is skipped.
    while (c < modelo->columnCount() &&
           !(modelo->FieldAt(c) && rtl::SameText(modelo->FieldAt(c)->FieldName(), coluna.FieldName)))
      ++c;
    if (c == modelo->columnCount() || listada[static_cast<size_t>(c)]) continue;
    listada[static_cast<size_t>(c)] = true;
    // moveSection works on visual positions: the column's current visual place goes to the next
    // free slot, so list order becomes screen order. Listing PESO then DESCRICAO over CODIGO,
    // DESCRICAO, PESO gives PESO, CODIGO, DESCRICAO, then PESO, DESCRICAO, CODIGO.
    titulos->moveSection(titulos->visualIndex(c), destino++);
    if (!coluna.Title.isEmpty()) modelo->SetTitulo(c, coluna.Title);
    // A width of 0 keeps whatever the view has, which after AjustaColunas is the contents width.
    if (coluna.Width > 0) setColumnWidth(c, coluna.Width);
    setColumnHidden(c, !coluna.Visible);
  }
  // Result columns the list does not name are hidden, so only listed fields show.
  for (int c = 0; c < modelo->columnCount(); ++c)
    if (!listada[static_cast<size_t>(c)]) setColumnHidden(c, true);
}

// ---- conditions ----

CondicoesPesquisa MontaCondicoes(const std::string& texto, const std::string& campo,
                                 const std::string& conector) {
  CondicoesPesquisa c;
  // Hyphens count as blanks, so "ab-cd" is searched as the two words AB and CD.
  std::string resto = rtl::StringReplace(texto, "-", " ");
  // The word count is the number of blanks plus one, runs included: "a  b" gives 3 words with an
  // empty middle one, and "" gives one empty word.
  const int palavras = static_cast<int>(std::count(resto.begin(), resto.end(), ' ')) + 1;
  for (int k = 1; k <= palavras; ++k) {
    int branco = rtl::Pos(" ", resto);
    // Pos is 1-based, and the last word takes all that is left. With resto "ab cd", branco is 3
    // and the word is "ab". An empty word leaves patterns made only of % wildcards.
    std::string palavra = k < palavras ? rtl::Copy(resto, 1, branco - 1) : resto;
    // Trimming drops the leading blanks of what remains, so after "a" in "a  b" the rest continues
    // as "b".
    resto = rtl::Trim(rtl::Copy(resto, branco + 1, rtl::Length(resto)));
    // Uppercased to match the UPPER(campo) side, so the comparison ignores case, then cut to
    // kMaxPalavra characters.
    std::string w = rtl::AnsiUpperCase(rtl::Copy(rtl::Trim(palavra), 1, kMaxPalavra));
    const std::string p = "PESQ" + std::to_string(k);
    auto parte = [&](const std::string& sufixo) {
      // Only campo enters the statement text; the typed word travels through the bound parameter.
      return " (UPPER(" + campo + ") LIKE CAST(:" + p + sufixo + " AS VARCHAR(1000)))";
    };
    // The first group opens with conector and later groups join with AND, so every word must
    // match.
    c.Linhas.push_back((k == 1 ? conector : std::string("AND")) + " (");
    c.Linhas.push_back(parte("F") + " OR");
    c.Linhas.push_back(parte("I") + " OR");
    c.Linhas.push_back(parte("C"));
    c.Linhas.push_back(")");
    c.Parametros.emplace_back(p + "F", "%" + w);
    c.Parametros.emplace_back(p + "I", w + "%");
    c.Parametros.emplace_back(p + "C", "%" + w + "%");
  }
  return c;
}

// ---- the edit ----

TJovCustomEditGridPesquisa::TJovCustomEditGridPesquisa(QWidget* parent)
    : QLineEdit(parent),
      FEditLabel(new TJovBoundLabel(parent)),
      FGridConsulta(new TJovDBGridPesquisa(parent ? parent->window() : nullptr)),
      FQuery(std::make_unique<db::TJovQuery>()),
      FDataSource(new DataSetModel(this)) {
  // The label is placed as a sibling in the edit's parent by PosicionaLabel. The grid goes on the
  // parent's window so it can lie over other widgets.
  FEditLabel->setBuddy(this);
  // The model reads the query owned by the edit and shows nothing until a search opens it.
  FDataSource->SetDataSet(FQuery.get());
  FDataSource->SetReadOnly(true);
  FGridConsulta->setModel(FDataSource);
  FGridConsulta->hide();
  FGridConsulta->SetOptions(kOpcoesGridPesquisa);
  FGridConsulta->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  FGridConsulta->setAlternatingRowColors(true);
  // Grid events reach eventFilter below, which handles Enter, Esc, Up at the top row and focus
  // loss.
  FGridConsulta->installEventFilter(this);
  FGridConsulta->viewport()->installEventFilter(this);
  // A double-click sets the text, returns focus to the edit and closes, which also fills the
  // holders from the row.
  connect(FGridConsulta, &QTableView::doubleClicked, this, [this] {
    TomaLinhaDoGrid();
    setFocus();
    EncerraPesquisa();
  });
}

TJovCustomEditGridPesquisa::~TJovCustomEditGridPesquisa() {
  // The grid may live in another parent (the window): it goes with the edit.
  if (!FGridConsulta) return;
  // FGridConsulta is a QPointer, so a grid already deleted with its window is null and skipped.
  // Otherwise the filters go first, so events sent while the grid is torn down do not reach this
  // edit during its destruction.
  FGridConsulta->removeEventFilter(this);
  FGridConsulta->viewport()->removeEventFilter(this);
  delete FGridConsulta.data();
}

// Names compare after AnsiUpperCase, so "descricao" finds DESCRICAO. An unknown name adds an empty
// holder that later calls find again. The reference stays valid until ExecutaPesquisa clears the
// list.
TJovEditGridPesquisaField& TJovCustomEditGridPesquisa::FieldByName(const std::string& sCampo) {
  for (auto& f : FArFields)
    if (rtl::AnsiUpperCase(f->Campo()) == rtl::AnsiUpperCase(sCampo)) return *f;
  FArFields.push_back(std::make_unique<TJovEditGridPesquisaField>(sCampo));
  return *FArFields.back();
}

// Holders keep their names but lose their values, and refreshing the model on the closed query
// empties the grid.
void TJovCustomEditGridPesquisa::Clear() {
  clear();
  for (auto& f : FArFields) f->SetAsString("");
  FQuery->Close();
  FDataSource->Refresh();
}

bool TJovCustomEditGridPesquisa::IsEmpty() const {
  // Blank values count as empty; with no holders at all the edit also counts as empty.
  for (const auto& f : FArFields)
    if (!rtl::Trim(f->Valor()).empty()) return false;
  return true;
}

void TJovCustomEditGridPesquisa::ExecutaPesquisa() {
  // The statement is rebuilt from FSQLConsulta every time, so conditions from the last search
  // never pile up.
  FQuery->Close();
  FQuery->SetDatabase(FDatabase);
  FQuery->SQL().Clear();
  for (const std::string& linha : FSQLConsulta) FQuery->SQL().Add(linha);
  // Emitted once the base lines are in and before the conditions are appended, so handlers act on
  // the base statement.
  emit BeforePesquisa();
  const std::string conector =
      rtl::UpperCase(FQuery->SQL().Text()).find("WHERE") != std::string::npos ? "AND" : "WHERE";
  CondicoesPesquisa c = MontaCondicoes(text().toStdString(), FSQLCampoPesquisa, conector);
  for (const std::string& linha : c.Linhas) FQuery->SQL().Add(linha);
  FQuery->SQL().Add("ORDER BY " + FSQLCampoRetorno);
  // Values are set by name after every line is added, so each PESQn parameter is present in the
  // statement.
  for (const auto& [nome, valor] : c.Parametros) FQuery->ParamByName(nome).SetAsString(valor);
  try {
    FQuery->Open();
  } catch (...) {
    // Refreshing before rethrowing leaves the grid on the closed query, showing no rows.
    FDataSource->Refresh();
    throw;
  }
  FDataSource->Refresh();
  // Columns are fitted only after the model holds the new result's columns.
  AjustaColunas();
  if (FDataSource->rowCount() > 0) FGridConsulta->selectRow(0);
  // Holders are rebuilt from the result's column names with empty values. Right after a search
  // IsEmpty is true until a row is taken, and earlier FieldByName references are no longer valid.
  FArFields.clear();
  for (int i = 0; i < FQuery->FieldCount(); ++i)
    FArFields.push_back(std::make_unique<TJovEditGridPesquisaField>(FQuery->Fields(i).FieldName()));
  emit AfterPesquisa();
}

void TJovCustomEditGridPesquisa::AbrePesquisa() {
  // Keeps a delayed search from showing the grid over a window the user has left; nothing is
  // searched then.
  if (QApplication::activeWindow() != window()) return;
  // The edit may have moved to another window since construction, so the grid follows it there.
  if (FGridConsulta->parentWidget() != window()) FGridConsulta->setParent(window());
  PosicionaGrid();
  FGridConsulta->show();
  // raise keeps the grid above the window's other children, which it overlaps.
  FGridConsulta->raise();
  try {
    ExecutaPesquisa();
  } catch (const std::exception& e) {
    QString mensagem = QString::fromStdString(e.what());
    MostraMensagem(this, QMessageBox::Critical, window()->windowTitle(), mensagem);
    emit ErroPesquisa(mensagem);
  }
}

void TJovCustomEditGridPesquisa::AjustaColunas() {
  // Contents widths come first so AplicaColunas can override them with the listed widths.
  FGridConsulta->resizeColumnsToContents();
  FGridConsulta->AplicaColunas();
  QHeaderView* titulos = FGridConsulta->horizontalHeader();
  int ultima = -1;
  int total = 0;
  // Walks visual order, so ultima ends as the right-most visible column whatever its logical
  // index.
  for (int v = 0; v < titulos->count(); ++v) {
    int c = titulos->logicalIndex(v);
    if (FGridConsulta->isColumnHidden(c)) continue;
    total += FGridConsulta->columnWidth(c);
    ultima = c;
  }
  if (ultima < 0) return;
  // Spare room goes to that column: a 240-pixel viewport with visible widths 60 and 100 leaves 80,
  // and the last column grows to 180. A wider total is left as is.
  int sobra = FGridConsulta->viewport()->width() - total;
  if (sobra > 0)
    FGridConsulta->setColumnWidth(ultima, FGridConsulta->columnWidth(ultima) + sobra);
}

void TJovCustomEditGridPesquisa::SetGridColumns(TDBGridColumns columns) {
  FGridConsulta->SetColumns(std::move(columns));
  // With a result open the columns apply at once; otherwise the next search applies them.
  if (FQuery->Active()) AjustaColunas();
}

void TJovCustomEditGridPesquisa::SetFieldFormat(const std::string& sField,
                                                const std::string& sDisplayFormat,
                                                const std::string& sEditFormat) {
  data::Field* f = FQuery->Active() ? FQuery->FindField(sField) : nullptr;
  if (!f || (f->DataType() != data::FieldType::Float && f->DataType() != data::FieldType::Currency))
    return;
  f->SetEditFormat(sEditFormat);
  f->SetDisplayFormat(sDisplayFormat);
  // The formats only change drawing, so the viewport is repainted without refreshing the model.
  FGridConsulta->viewport()->update();
}

int TJovCustomEditGridPesquisa::LinhaAtual() const {
  int linha = FGridConsulta->currentIndex().row();
  // With no current index the first row stands in while there are rows; -1 means there is no row
  // to take.
  return linha >= 0 ? linha : (FDataSource->rowCount() > 0 ? 0 : -1);
}

void TJovCustomEditGridPesquisa::TomaLinhaDoGrid() {
  int linha = LinhaAtual();
  data::DataSet* ds = FDataSource->DataSet();
  // Only the text is set here; the callers then run EncerraPesquisa, which fills the holders.
  if (linha < 0 || !ds->Active()) return;
  if (data::Field* f = ds->FindField(FSQLCampoRetorno)) {
    // The dataset moves to the row first, because the field reads the current record.
    FDataSource->GoToRow(linha);
    setText(QString::fromStdString(f->AsString()));
  }
}

void TJovCustomEditGridPesquisa::EncerraPesquisa(bool tomaLinha) {
  data::DataSet* ds = FDataSource->DataSet();
  int linha = LinhaAtual();
  // A blank text takes nothing even when there are rows, and a closed query or no row also leaves
  // the text and holders unchanged.
  if (tomaLinha && !text().trimmed().isEmpty() && ds->Active() && linha >= 0) {
    FDataSource->GoToRow(linha);
    for (int i = 0; i < ds->FieldCount(); ++i)
      FieldByName(ds->Fields(i).FieldName()).SetAsString(ds->Fields(i).AsString());
    if (data::Field* f = ds->FindField(FSQLCampoRetorno))
      setText(QString::fromStdString(f->AsString()));
  }
  // The grid is hidden and FechaPesquisa emitted every time, even when nothing was taken or the
  // grid was already hidden.
  FGridConsulta->hide();
  emit FechaPesquisa();
}

void TJovCustomEditGridPesquisa::keyPressEvent(QKeyEvent* event) {
  // The base handles the key first, so the text is already updated when the search closes.
  QLineEdit::keyPressEvent(event);
  if (event->key() == Qt::Key_Escape) {
    EncerraPesquisa(false);  // Esc cancels: the text and the holders stay as they were
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    EncerraPesquisa();
    // After the row is taken, focus moves on to the next widget.
    focusNextChild();
  }
}

void TJovCustomEditGridPesquisa::keyReleaseEvent(QKeyEvent* event) {
  // Navigation and closing keys neither search nor arm the wait.
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
      break;
    case Qt::Key_Down:
      // Auto-repeat is ignored, so holding Down searches only once.
      if (!event->isAutoRepeat()) {
        AbrePesquisa();
        // AbrePesquisa leaves the grid hidden in an inactive window, and focus then stays in the
        // edit.
        if (FGridConsulta->isVisible()) {
          emit BeforeEnterGrid();
          // Set before setFocus because the edit's focusOutEvent runs inside that call and reads
          // the flag to keep the grid open.
          FFocoNoGrid = true;
          FGridConsulta->setFocus();
        }
      }
      break;
    default: {
      // Searches once the text has stayed the same for half a second; the timer dies
      // with the edit.
      const QString copia = text();
      // Each key arms its own timer, and a timer searches only if its copy still matches the text
      // when it fires. Typing "cal" quickly arms three timers, and only the last one searches.
      QTimer::singleShot(500, this, [this, copia] {
        if (text() == copia) AbrePesquisa();
      });
    }
  }
  QLineEdit::keyReleaseEvent(event);
}

void TJovCustomEditGridPesquisa::focusInEvent(QFocusEvent* event) {
  // Both flags clear once the edit has focus; FFocoNoEdit was set just before focus came back from
  // the grid and is no longer needed.
  FFocoNoGrid = false;
  FFocoNoEdit = false;
  QLineEdit::focusInEvent(event);
}

void TJovCustomEditGridPesquisa::focusOutEvent(QFocusEvent* event) {
  // Focus moving into the grid, by Down or a click, keeps the drop-down open. Any other loss
  // closes it and takes the current row.
  if (FGridConsulta->hasFocus() || FFocoNoGrid) {
    FFocoNoGrid = true;
    QLineEdit::focusOutEvent(event);
    return;
  }
  if (FGridConsulta->isVisible()) EncerraPesquisa();
  QLineEdit::focusOutEvent(event);
}

bool TJovCustomEditGridPesquisa::eventFilter(QObject* objeto, QEvent* event) {
  // Only key presses on the grid itself are handled here, and returning true keeps the grid from
  // also acting on them.
  if (objeto == FGridConsulta && event->type() == QEvent::KeyPress) {
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
      TomaLinhaDoGrid();
      // Set before setFocus so the grid's focus-out, sent during that call, does not close the
      // grid; the explicit close follows.
      FFocoNoEdit = true;
      setFocus();
      EncerraPesquisa();
      return true;
    }
    if (tecla->key() == Qt::Key_Escape) {
      FFocoNoEdit = true;
      setFocus();
      EncerraPesquisa(false);
      return true;
    }
    if (tecla->key() == Qt::Key_Up && LinhaAtual() <= 0) {
      // Up on the first row, or with no rows, returns to the edit with its text selected and
      // leaves the grid open. FFocoNoEdit stops the grid's focus-out below from closing it.
      FFocoNoEdit = true;
      selectAll();
      setFocus();
      return true;
    }
  }
  // Focus leaving the grid for anywhere other than the edit closes the drop-down and takes the
  // current row.
  if (objeto == FGridConsulta && event->type() == QEvent::FocusOut && !FFocoNoEdit &&
      FGridConsulta->isVisible()) {
    EncerraPesquisa();
  }
  return QLineEdit::eventFilter(objeto, event);
}

void TJovCustomEditGridPesquisa::PosicionaGrid() {
  QWidget* janela = window();
  // The grid lives on the window, so the edit's bottom-left corner is mapped into window
  // coordinates. An edit at (100, 20), 24 pixels high, directly on the window puts the grid at
  // (100, 44).
  QPoint origem = mapTo(janela, QPoint(0, height()));
  // A grid width of 0 means the edit's own width; the height is always FGridHeight.
  FGridConsulta->setGeometry(origem.x(), origem.y(), FGridWidth > 0 ? FGridWidth : width(),
                             FGridHeight);
}

void TJovCustomEditGridPesquisa::SetLabelPosition(TLabelPosition p) {
  FLabelPosition = p;
  PosicionaLabel();
}

void TJovCustomEditGridPesquisa::SetLabelSpacing(int s) {
  FLabelSpacing = s;
  PosicionaLabel();
}

void TJovCustomEditGridPesquisa::PosicionaLabel() {
  if (!FEditLabel) return;
  FEditLabel->adjustSize();
  // geometry() is in the parent's coordinates, which the label shares because changeEvent keeps
  // both widgets on the same parent.
  const QRect e = geometry();
  const QSize l = FEditLabel->size();
  QPoint p;
  switch (FLabelPosition) {
    case TLabelPosition::lpAbove:
      p = {e.left(), e.top() - l.height() - FLabelSpacing};
      break;
    case TLabelPosition::lpBelow:
      p = {e.left(), e.top() + e.height() + FLabelSpacing};
      break;
    case TLabelPosition::lpLeft:
      // Left and right positions center the label vertically: a 50×16 label left of an edit at
      // (100, 20, 250, 24) with spacing 3 goes to (47, 24).
      p = {e.left() - l.width() - FLabelSpacing, e.top() + (e.height() - l.height()) / 2};
      break;
    case TLabelPosition::lpRight:
      p = {e.left() + e.width() + FLabelSpacing, e.top() + (e.height() - l.height()) / 2};
      break;
  }
  FEditLabel->move(p);
}

void TJovCustomEditGridPesquisa::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PosicionaLabel();
  // The grid follows only while shown, since AbrePesquisa places it again before showing it.
  if (FGridConsulta->isVisible()) PosicionaGrid();
}

void TJovCustomEditGridPesquisa::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PosicionaLabel();
  if (FGridConsulta->isVisible()) PosicionaGrid();
}

void TJovCustomEditGridPesquisa::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (!FEditLabel) return;
  // The label greys out together with the edit.
  if (event->type() == QEvent::EnabledChange) FEditLabel->setEnabled(isEnabled());
  if (event->type() == QEvent::ParentChange && FEditLabel->parentWidget() != parentWidget()) {
    // setParent hides a widget, so the label is shown again and placed in the new parent's
    // coordinates.
    FEditLabel->setParent(parentWidget());
    FEditLabel->show();
    PosicionaLabel();
  }
}

}  // namespace desktop
