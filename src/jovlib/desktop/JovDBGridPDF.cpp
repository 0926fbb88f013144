// The grid's PDF: every column (hidden ones too) of every record on A4 pages with a header (company,
// form caption, column titles, date, page number) and a footer line.
#include <QBuffer>
#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include "jovlib/desktop/JovDBGridExportacao.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

const QString kRodape = QStringLiteral("Jovsetup - integração do ERP com o comércio eletrônico");

// Lays out pages in device pixels: 96 dpi and zero margins, with fs_ (the point size, or 8 when
// the font has none) used as the spacing unit. With fs_ = 8, rows start at 86, step 11, and a page
// is full at H - 48, above the footer rule at H - 34.
class PaginasPDF {
 public:
  PaginasPDF(QPdfWriter& writer, const std::vector<ColunaGrade>& colunas,
             const CabecalhoPDF& cabecalho)
      : writer_(writer), colunas_(colunas), cab_(cabecalho), fs_(cabecalho.Fonte.pointSize()) {
    if (fs_ <= 0) fs_ = 8;
  }

  bool Inicia() { return painter_.begin(&writer_); }
  void Termina() { painter_.end(); }
  int Paginas() const { return paginas_; }
  int W() const { return painter_.device()->width(); }
  int H() const { return painter_.device()->height(); }
  int TopoLinhas() const { return fs_ + 78; }
  int Passo() const { return fs_ + 3; }
  bool PaginaCheia(int y) const { return y >= H() - 2 * fs_ - 32; }

  void NovaPagina() {
    // The writer starts with one page, so newPage is called only from the second page on. Every
    // page repeats the header, captions, footer and page number.
    if (paginas_++ > 0) writer_.newPage();
    QFont fonte = cab_.Fonte;
    fonte.setPointSize(fs_ + 4);
    fonte.setBold(true);
    painter_.setFont(fonte);
    painter_.setPen(Qt::black);
    // The company line, and the logo when there is one, are drawn only when a company is set.
    if (!cab_.Empresa.isEmpty()) {
      if (!cab_.Logotipo.isNull()) painter_.drawImage(QRect(25, 25, 90, 50), cab_.Logotipo);
      Centrado(cab_.Empresa, 25);
    }
    Centrado(cab_.Titulo, fonte.pointSize() + 35);
    QFont titulos = cab_.Fonte;
    titulos.setPointSize(std::max(fs_ - 1, 1));
    titulos.setBold(true);
    painter_.setFont(titulos);
    int x = 25;
    for (const ColunaGrade& c : colunas_) {
      Texto(x, 75, Ajusta(c.Titulo.trimmed(), c.Largura, x));
      x += c.Largura + 2;
    }
    painter_.setPen(QPen(Qt::black, 1));
    painter_.drawLine(25, H() - fs_ - 26, W() - 25, H() - fs_ - 26);
    QFont italico = cab_.Fonte;
    italico.setItalic(true);
    painter_.setFont(italico);
    ADireita(kRodape, H() - fs_ - 25);
    ADireita(QString::fromStdString(rtl::DateToStr(rtl::Date())), 25);
    ADireita(QStringLiteral("Pág.: ") + QString::number(paginas_), fs_ + 30);
    // Leaves the base font set for the rows that follow.
    painter_.setFont(cab_.Fonte);
  }

  void Linha(data::DataSet& ds, int y) {
    int x = 25;
    for (const ColunaGrade& c : colunas_) {
      Texto(x, y, Ajusta(TextoCelula(ds.Fields(c.Indice)), c.Largura, x));
      x += c.Largura + 2;
    }
  }

 private:
  // A display format is used only for non-null numeric text; Currency gets two decimals; any other
  // value is trimmed text.
  static QString TextoCelula(data::Field& f) {
    std::string texto = f.AsString();
    double v = 0;
    if (!f.DisplayFormat().empty() && !f.IsNull() && rtl::TryStrToFloat(texto, v))
      return QString::fromStdString(f.FormatText(f.Value()));
    if (f.DataType() == data::FieldType::Currency && rtl::TryStrToFloat(texto, v))
      return QString::fromStdString(rtl::FormatFloat("0.00", v));
    return QString::fromStdString(rtl::Trim(texto));
  }

  // Cut so that it fits the column and the page.
  QString Ajusta(QString texto, int largura, int x) const {
    QFontMetrics fm(painter_.font(), painter_.device());
    if (texto.isEmpty()) return texto;
    // Cuts first by an estimate (column width divided by the first character's width, plus 5) so
    // long text is not chopped one character at a time. Example: 60 px with a 6 px first character
    // keeps 15 characters. Then it chops until the text fits both the column and the right margin
    // at W - 25.
    if (fm.horizontalAdvance(texto) > largura) {
      int primeiro = fm.horizontalAdvance(texto.left(1));
      if (primeiro > 0 && largura / primeiro > 0) texto = texto.left(largura / primeiro + 5);
    }
    while (!texto.isEmpty() &&
           (fm.horizontalAdvance(texto) > largura || x + fm.horizontalAdvance(texto) > W() - 25))
      texto.chop(1);
    return texto;
  }

  void Texto(int x, int y, const QString& texto) {
    QFontMetrics fm(painter_.font(), painter_.device());
    painter_.drawText(x, y + fm.ascent(), texto);
  }
  void Centrado(const QString& texto, int y) {
    QFontMetrics fm(painter_.font(), painter_.device());
    // Centers within W - 50, not the full page width.
    Texto((W() - 50) / 2 - fm.horizontalAdvance(texto) / 2, y, texto);
  }
  void ADireita(const QString& texto, int y) {
    QFontMetrics fm(painter_.font(), painter_.device());
    Texto(W() - 25 - fm.horizontalAdvance(texto), y, texto);
  }

  QPdfWriter& writer_;
  QPainter painter_;
  const std::vector<ColunaGrade>& colunas_;
  const CabecalhoPDF& cab_;
  int fs_;
  int paginas_ = 0;
};

}  // namespace

// The whole document is rendered into memory and the file is written by a single GravaArquivo call
// at the end. A new page starts only when the current one is full and records remain, so there is
// never a trailing empty page. An empty dataset gives one header-only page.
int ExportaPDF(data::DataSet& ds, const std::vector<ColunaGrade>& colunas,
               const std::string& arquivo, const CabecalhoPDF& cabecalho) {
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  QPdfWriter writer(&bytes);
  writer.setResolution(96);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(cabecalho.Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(cabecalho.Titulo);
  PaginasPDF paginas(writer, colunas, cabecalho);
  if (!paginas.Inicia()) throw rtl::Exception("Não foi possível gravar o arquivo " + arquivo + ".");
  paginas.NovaPagina();
  int y = paginas.TopoLinhas();
  for (ds.First(); !ds.Eof();) {
    paginas.Linha(ds, y);
    y += paginas.Passo();
    ds.Next();
    if (paginas.PaginaCheia(y) && !ds.Eof()) {
      paginas.NovaPagina();
      y = paginas.TopoLinhas();
    }
  }
  paginas.Termina();
  GravaArquivo(arquivo, std::string_view(bytes.data().constData(), bytes.data().size()));
  return paginas.Paginas();
}

}  // namespace desktop
