/*
 * Reads a payment sheet in one of three layouts, matches each payment to the open receivable title
 * of its order, and posts the matched payments to the ERP tables. LeRecebimentos turns sheet rows
 * into Recebimento records through one reader per layout. CasaTitulos looks up each order's open
 * titles, marks rows with no title, several titles or a partial payment, and sums the totals.
 * ImportaRecebimentos then passes each importable row to Postagem, which adjusts the title,
 * replaces its payment rows and books accounting entries under one bank-entry number. At the end
 * it writes a single bank entry for the total, and the whole import is either committed once or
 * rolled back.
 */
#include "configurador/ImportaReceber.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "integracao/ConsultaSQL.h"
#include "integracao/ProximoCodigo.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/planilha/Planilha.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace configurador {

using integracao::ChecaIdentificador;
using integracao::DefineSQL;
using integracao::RetornouLinhas;

// Rounds to cents by formatting and parsing back, e.g. 149.899 becomes "149.90" and then 149.9;
// CasaTitulos compares values only after this rounding.
double r2(double x) {
  return rtl::StrToFloat(rtl::FormatFloat("0.00", x));
}

// The text holds whole cents, e.g. "14990" gives 149.9 and "-350" gives -3.5; text that is not an
// integer gives 0.
double ValorEmCentavos(const std::string& texto) {
  long long centavos = 0;
  if (!rtl::TryStrToInt64(rtl::Trim(texto), centavos)) return 0;
  return static_cast<double>(centavos) / 100.0;
}

namespace {

// The date in the first ten characters of a text, or today.
rtl::TDateTime DataDoTexto(const std::string& texto) {
  rtl::TDateTime data = 0;
  // Copy is 1-based and takes characters 1 to 10, so any time part is dropped; text that does not
  // parse gives today's date instead of an error.
  if (rtl::TryStrToDate(rtl::Copy(texto, 1, 10), data)) return rtl::DateOf(data);
  return rtl::Date();
}

// A layout's reading of one sheet row.
class LeitorLinha {
 public:
  LeitorLinha(const planilha::Planilha& p, int linha) : p_(p), linha_(linha) {}
  const planilha::Celula& Celula(int coluna) const { return p_.At(linha_, coluna); }
  std::string Texto(int coluna, int tamanho = 0) const {
    std::string t = Celula(coluna).Texto();
    // A tamanho of 0 or less keeps the whole text; otherwise the text is cut to that many
    // characters.
    return tamanho > 0 ? rtl::Copy(t, 1, tamanho) : t;
  }
  double Numero(int coluna) const { return Celula(coluna).Real(); }
  int Inteiro(int coluna) const { return static_cast<int>(Celula(coluna).Inteiro()); }

 private:
  const planilha::Planilha& p_;
  int linha_;
};

bool LeMoIP(const LeitorLinha& c, Recebimento& r) {
  // A row with an empty column 11 is skipped, not treated as an error.
  if (c.Celula(11).Vazia()) return false;
  // Texts are cut to their field sizes: 16 for ids, 70 for the description and 18 for the date.
  r.ID = c.Texto(1, 16);
  r.DESCRICAO = c.Texto(2, 70);
  r.PARCELA = c.Inteiro(3);
  r.TOTPARC = c.Inteiro(4);
  r.VLLANC = c.Numero(5);
  r.VLBRUTO = c.Numero(6);
  r.VLTAXA = c.Numero(7);
  r.DATA = c.Texto(8, 18);
  r.PAGAMENTO = c.Texto(9, 16);
  r.PEDIDO = c.Texto(10, 16);
  r.IDPEDIDO = c.Texto(11, 16);
  return true;
}

bool LePagarMe(const LeitorLinha& c, Recebimento& r) {
  // A row with an empty column 15 is skipped.
  if (c.Celula(15).Vazia()) return false;
  r.ID = c.Texto(3, 16);
  // The description joins columns 7, 6 and 5 with hyphens and is cut to 70 characters.
  r.DESCRICAO = rtl::Copy(c.Texto(7) + "-" + c.Texto(6) + "-" + c.Texto(5), 1, 70);
  // The instalment comes from column 6 and is 0 when that column is not an integer.
  r.PARCELA = rtl::StrToIntDef(rtl::Trim(c.Texto(6)), 0);
  r.VLLANC = ValorEmCentavos(c.Texto(13));
  // The fee keeps its sign here so that the chargeback branch can reuse it.
  const double taxa = ValorEmCentavos(c.Texto(12));
  r.VLTAXA = std::fabs(taxa);
  if (r.VLLANC == 0) {
    // A chargeback: the amount comes from column 14 and the fee turns.
    r.VLLANC = ValorEmCentavos(c.Texto(14));
    // A fee of 350 cents gives VLTAXA 3.50 on a payment and -3.50 on a chargeback; a fee of -350
    // gives 3.50 either way.
    r.VLTAXA = -taxa;
  }
  r.DATA = c.Texto(1, 18);
  r.IDPEDIDO = c.Texto(15, 16);
  return true;
}

bool LeYapay(const LeitorLinha& c, Recebimento& r) {
  // A row needs column 5 filled and a positive amount in column 6; zero and negative amounts are
  // skipped.
  if (c.Celula(5).Vazia() || !(c.Numero(6) > 0)) return false;
  r.ID = c.Texto(3, 16);
  r.DESCRICAO = c.Texto(4, 70);
  const std::string parcela = rtl::Trim(c.Texto(11));
  // Empty text and "Única" mean instalment 1, and so does any other text that is not a number.
  r.PARCELA = parcela.empty() || parcela == "Única" ? 1 : rtl::StrToIntDef(parcela, 1);
  r.VLLANC = c.Numero(6);
  r.DATA = c.Texto(1, 18);
  // The id is prefixed with EC before the cut to 16 characters.
  r.IDPEDIDO = rtl::Copy("EC" + c.Texto(5), 1, 16);
  return true;
}

// The column of the last row that proposes the accounting date.
int ColunaDataProposta(int layout) {
  switch (layout) {
    case lrMoIP:
      return 8;
    case lrPagarMe:
      return 4;
    default:
      return 1;  // Yapay: the row's date column
  }
}

// The part of a title number after the separator (the whole number without one).
std::string ParcelaDoTitulo(const std::string& numero, const std::string& separador) {
  // With "/" and "123/2", pos is 4 and the copy starts at 5, giving "2"; without the separator pos
  // is 0 and the copy starts at 1, giving the whole number.
  const int pos = rtl::Pos(separador, numero);
  return rtl::Copy(numero, pos + (pos > 0 ? rtl::Length(separador) : 1), rtl::Length(numero));
}

bool Importavel(const Recebimento& r) {
  // Rows that CasaTitulos gave a SITUACAO, or that have no order or no title, are left out of the
  // posting.
  return !r.IDPEDIDO.empty() && !r.TITULO.empty() && r.SITUACAO.empty();
}

}  // namespace

CargaRecebimentos LeRecebimentos(const planilha::Planilha& p, int layout) {
  CargaRecebimentos carga;
  // An unknown layout or a sheet with only its first row gives an empty load.
  if (layout < lrMoIP || layout > lrYapay || p.Linhas() <= 1) return carga;
  bool (*const leitor)(const LeitorLinha&, Recebimento&) = layout == lrMoIP      ? LeMoIP
                                                           : layout == lrPagarMe ? LePagarMe
                                                                                 : LeYapay;
  // Every data row, the last one included.
  for (int linha = 2; linha <= p.Linhas(); ++linha) {
    Recebimento r;
    try {
      // A reader returning false skips the row; any exception it throws is thrown again with the
      // row number.
      if (!leitor(LeitorLinha(p, linha), r)) continue;
    } catch (const std::exception& e) {
      throw ErroLeituraPlanilha("Erro na Leitura da Planilha : linha " + rtl::IntToStr(linha) +
                                ": " + e.what());
    }
    // DATACON is the date of DATA, or today when DATA does not parse.
    r.DATACON = DataDoTexto(r.DATA);
    carga.Linhas.push_back(std::move(r));
  }
  // The proposed date is read from the sheet's last row even when the reader skipped that row.
  carga.DataProposta = DataDoTexto(LeitorLinha(p, p.Linhas()).Texto(ColunaDataProposta(layout)));
  return carga;
}

ImportaReceber::ImportaReceber(db::TJovDatabase& conexao, NomeTabela dbLocal)
    : conexao_(conexao), dbLocal_(std::move(dbLocal)) {}

std::string ImportaReceber::Tabela(const std::string& nome) const {
  // Table names pass through dbLocal_ and then ChecaIdentificador before they go into SQL text.
  return ChecaIdentificador(dbLocal_(nome));
}

std::string ImportaReceber::SeparadorDuplicata() {
  db::TJovQuery q;
  q.SetDatabase(&conexao_);
  DefineSQL(q, {"SELECT EMP_SEP_DUPLI FROM EMPRESA WHERE EMP_PAT = :EMP_PAT"});
  // Only the company row whose EMP_PAT is "_001" is read.
  q.ParamByName("EMP_PAT").SetAsString("_001");
  std::string separador;
  if (RetornouLinhas(q)) separador = rtl::Trim(q.FieldByName("EMP_SEP_DUPLI").AsString());
  // A missing row or a blank value gives "/".
  return separador.empty() ? "/" : separador;
}

std::string ImportaReceber::ProximoCodigo(const std::string& Tabela, const std::string& Campo,
                                          int Tamanho) {
  // The table name gets the "_001" suffix.
  return integracao::ProximoCodigoConexao(conexao_, Tabela + "_001", Campo, Tamanho);
}

CargaRecebimentos ImportaReceber::CarregaPlanilhaRecebimentos(const std::string& arquivo,
                                                              int layout, const Progresso& barra) {
  planilha::Planilha p = planilha::LePlanilha(arquivo);
  // Progress is (done, total): 0 before reading and full after it, and CasaTitulos then counts
  // rows on the same callback.
  if (barra) barra(0, p.Linhas());
  CargaRecebimentos carga = LeRecebimentos(p, layout);
  if (barra) barra(p.Linhas(), p.Linhas());
  CasaTitulos(carga, layout, barra);
  return carga;
}

void ImportaReceber::CasaTitulos(CargaRecebimentos& carga, int layout, const Progresso& barra) {
  // Only Yapay reads the separator, because only Yapay matches titles by instalment.
  const std::string separador = layout == lrYapay ? SeparadorDuplicata() : std::string();
  db::TJovQuery q;
  q.SetDatabase(&conexao_);
  // Selects the open titles (STATUS 'N') of the order whose PED_CLI is the payment's IDPEDIDO;
  // SALDO is the value plus interest, less what was paid, the discount and returns.
  DefineSQL(q, {"SELECT R.NUMERO, R.VALOR2, R.CLASSE, R.CODCLI, R.BANCO, ",
                "(R.VALOR2 + R.JUROS - R.VALOR_PAGO - R.DESCONTO - R.VAL_DEV) AS SALDO",
                "FROM " + Tabela("RECEBER") + " R ",
                "JOIN " + Tabela("PEDIDO") + " P ON R.PEDIDO = P.NUMERO",
                "WHERE P.PED_CLI = :IDPEDIDO", "AND R.STATUS = 'N'", "ORDER BY R.NUMERO"});
  // The totals are reset so that a repeated call does not add to earlier sums.
  carga.TotalPago = 0;
  carga.Saldo = 0;
  int n = 0;
  for (Recebimento& r : carga.Linhas) {
    if (barra) barra(++n, static_cast<int>(carga.Linhas.size()));
    // For MoIP and Pagar.me every row counts toward TotalPago, matched or not; Yapay counts only
    // rows that settle their title, as checked below.
    if (layout != lrYapay) carga.TotalPago += r.VLLANC;
    if (r.IDPEDIDO.empty()) continue;
    // One prepared query is reused, so it is closed before the next order id is set.
    q.Close();
    q.ParamByName("IDPEDIDO").SetAsString(r.IDPEDIDO);
    int achados = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
      const std::string numero = q.FieldByName("NUMERO").AsString();
      // Yapay: the instalment after the separator must be the payment's instalment.
      if (layout == lrYapay && ParcelaDoTitulo(numero, separador) != rtl::IntToStr(r.PARCELA))
        continue;
      // Only the first matching title fills the row; later matches are only counted.
      if (++achados > 1) continue;
      r.TITULO = rtl::TrimRight(numero);
      r.VLVALOR2 = q.FieldByName("VALOR2").AsFloat();
      r.VLSALDO = q.FieldByName("SALDO").AsFloat();
      r.CODCLI = rtl::TrimRight(q.FieldByName("CODCLI").AsString());
      r.CLASSE = rtl::TrimRight(q.FieldByName("CLASSE").AsString());
      r.BANCO = rtl::TrimRight(q.FieldByName("BANCO").AsString());
    }
    if (achados == 0) {
      r.SITUACAO = "Sem título em aberto";
      continue;
    }
    if (achados > 1) {
      // Booking it to whichever title comes first would settle the wrong one.
      r.TITULO.clear();
      r.VLVALOR2 = r.VLSALDO = 0;
      r.CODCLI.clear(), r.CLASSE.clear(), r.BANCO.clear();
      r.SITUACAO = rtl::IntToStr(achados) + " títulos em aberto";
      continue;
    }
    if (layout != lrYapay) {
      // For the other layouts the balance of each singly matched title is added, whatever the
      // amount paid.
      carga.Saldo += r.VLSALDO;
      continue;
    }
    // For Yapay the fee is derived as title value minus amount paid, e.g. 100.00 − 96.51 = 3.49.
    r.VLTAXA = r2(r.VLVALOR2 - r.VLLANC);
    // The row counts only when the open balance equals paid plus fee: a balance of 100.00 against
    // 96.51 + 3.49 counts, while a balance of 50.00 marks the row as partial.
    if (r2(r.VLSALDO) == r2(r.VLLANC + r.VLTAXA)) {
      carga.TotalPago += r.VLLANC;
      carga.Saldo += r.VLSALDO;
    } else {
      r.SITUACAO = "Título com pagamento parcial";
    }
  }
  // A stable sort by title and then instalment; unmatched rows have an empty TITULO, so they come
  // first and keep their sheet order.
  std::stable_sort(carga.Linhas.begin(), carga.Linhas.end(),
                   [](const Recebimento& a, const Recebimento& b) {
                     return std::tie(a.TITULO, a.PARCELA) < std::tie(b.TITULO, b.PARCELA);
                   });
}

namespace {

// A failed write: the message names the write and the title.
[[noreturn]] void Falha(const std::string& mensagem, const std::exception& e) {
  // Every failure is thrown again as a runtime_error, with the write's message before the original
  // text.
  throw std::runtime_error(mensagem + e.what());
}

// The statements of one import and the values it carries from title to title.
class Postagem {
 public:
  // t_ is kept as a reference, so the function passed in must outlive this object, as tabela in
  // ImportaRecebimentos does.
  Postagem(db::TJovDatabase& conexao, const std::function<std::string(const std::string&)>& t,
           int layout, std::string historico, rtl::TDateTime dataContabil, std::string conta,
           std::string lancamento)
      : conexao_(conexao),
        t_(t),
        layout_(layout),
        historico_(std::move(historico)),
        conta_(std::move(conta)),
        lancamento_(std::move(lancamento)),
        dataContabil_(dataContabil),
        hoje_(rtl::Date()) {}

  void Titulo(const Recebimento& r) {
    // Yapay uses the whole ID as the document; the other layouts take 10 characters starting at
    // the 5th.
    const std::string docto = layout_ == lrYapay ? r.ID : rtl::Copy(r.ID, 5, 10);
    Anteriores ant = PagamentosAnteriores(r, docto);
    // The earlier sums are read before anything changes, the title moves by the difference, and
    // only then are the old rows removed.
    AtualizaTitulo(r, ant);
    DesfazAnterior(r, docto, ant);
    // Two payment rows are written: one with the amount paid and COMISSAO "S", and one with only
    // the fee in DESCONTO2 and "N".
    InserePagamento(r, docto, r.VLLANC, 0, "S", "Erro na gravação do Pagto (");
    InserePagamento(r, docto, 0, r.VLTAXA, "N", "Erro na gravação do Desconto (");
    // The account's bank and pending flag are read again for each title; LancamentoBancario uses
    // the values from the last title.
    LeContaEHistorico();
    if (Contabiliza()) {
      Contabil(r, 1);
      Contabil(r, 2);
    }
    // The total and the group build up for the single bank entry; the group ends as the last
    // posted title's class.
    total_ += r.VLLANC;
    grupo_ = r.CLASSE;
  }

  void LancamentoBancario() {
    // No bank entry is written when nothing was posted or the amounts net to zero.
    if (total_ == 0) return;
    try {
      Executa({"INSERT INTO " + t_("CONTACOR"),
               "(BANCO, CONTA, DOCTO, DT_LAN, DT_CONT, DT_VENCTO, GRUPO, OBSERVACAO, ",
               "HISTORICO, LANCAMENTO, VALOR, TIPO, PENDENTE, TIPO_DOC, OPERACAO)", "VALUES",
               "(:BANCO, :CONTA, :DOCTO, :DT_LAN, :DT_CONT, :DT_VENCTO, :GRUPO, :OBSERVACAO, ",
               ":HISTORICO, :LANCAMENTO, :VALOR, :TIPO, :PENDENTE, :TIPO_DOC, :OPERACAO)"},
              [&](db::TJovQuery& q) {
                q.ParamByName("BANCO").SetAsString(banco_);
                q.ParamByName("CONTA").SetAsString(conta_);
                q.ParamByName("DOCTO").SetAsString("");
                q.ParamByName("DT_LAN").SetAsDate(hoje_);
                q.ParamByName("DT_CONT").SetAsDate(dataContabil_);
                q.ParamByName("DT_VENCTO").SetAsDate(dataContabil_);
                q.ParamByName("GRUPO").SetAsString(grupo_);
                q.ParamByName("OBSERVACAO").SetAsString("Lançamento E-Commerce ");
                q.ParamByName("HISTORICO").SetAsString(historico_);
                q.ParamByName("LANCAMENTO").SetAsString(lancamento_);
                q.ParamByName("VALOR").SetAsFloat(total_);
                q.ParamByName("TIPO").SetAsString("R");
                q.ParamByName("PENDENTE").SetAsString(pendente_);
                q.ParamByName("TIPO_DOC").SetAsString("DP");
                q.ParamByName("OPERACAO").SetAsString("+");
              });
    } catch (const std::exception& e) {
      Falha("Erro na gravação do Lançamento Financeiro  : ", e);
    }
  }

 private:
  // Sums of earlier payment rows for the same title, document and date; lancamento is the number
  // of the bank entry they were posted under.
  struct Anteriores {
    std::string lancamento;
    double valorPago = 0, desconto2 = 0;
  };
  using Parametros = std::function<void(db::TJovQuery&)>;

  void Executa(std::initializer_list<std::string> sql, const Parametros& parametros) {
    db::TJovQuery q;
    q.SetDatabase(&conexao_);
    DefineSQL(q, sql);
    parametros(q);
    // Every statement gets a fresh query on the shared connection, so the import's rollback covers
    // them all.
    q.ExecSQL();
  }

  // Opens a read; the caller reads the query's first row, if any.
  std::unique_ptr<db::TJovQuery> Le(std::initializer_list<std::string> sql,
                                    const Parametros& parametros) {
    // The query lives on the heap so it stays open for the caller to read.
    auto q = std::make_unique<db::TJovQuery>();
    q->SetDatabase(&conexao_);
    DefineSQL(*q, sql);
    parametros(*q);
    q->Open();
    return q;
  }

  Anteriores PagamentosAnteriores(const Recebimento& r, const std::string& docto) {
    auto q = Le({"SELECT MAX(LANCAMENTO) AS LANCAMENTO, SUM(RB.VALOR_PAGO) AS VALOR_PAGO, "
                 "SUM(RB.DESCONTO) AS DESCONTO,",
                 "SUM(RB.DESCONTO2) AS DESCONTO2", "FROM " + t_("RECEBERB") + " RB ",
                 "WHERE RB.NUMERO = :NUMERO", "AND RB.DOCTO = :DOCTO", "AND RB.DT_PAGTO = :DATA"},
                [&](db::TJovQuery& q) {
                  q.ParamByName("NUMERO").SetAsString(r.TITULO);
                  q.ParamByName("DOCTO").SetAsString(docto);
                  q.ParamByName("DATA").SetAsDate(r.DATACON);
                });
    Anteriores a;
    // With no row, the result stays empty and zero, as on a first import.
    if (q->Eof()) return a;
    a.lancamento = rtl::TrimRight(q->FieldByName("LANCAMENTO").AsString());
    a.valorPago = q->FieldByName("VALOR_PAGO").AsFloat();
    // Fees are written in DESCONTO2, for every layout.
    a.desconto2 = q->FieldByName("DESCONTO2").AsFloat();
    return a;
  }

  void AtualizaTitulo(const Recebimento& r, const Anteriores& ant) {
    try {
      Executa({"UPDATE " + t_("RECEBER") + " SET VALOR_PAGO = (VALOR_PAGO + :DIF_VALOR),",
               " DESCONTO = (DESCONTO + :DIF_DESCONTO)", "WHERE NUMERO = :NUMERO"},
              [&](db::TJovQuery& q) {
                // The title moves by the difference from the earlier posting: a first import of
                // 96.51 adds 96.51, and a re-import of the same 96.51 adds 0.
                q.ParamByName("DIF_VALOR").SetAsFloat(r.VLLANC - ant.valorPago);
                // The fee goes into the title's DESCONTO but is compared with the earlier
                // DESCONTO2, because fees are written there.
                q.ParamByName("DIF_DESCONTO").SetAsFloat(r.VLTAXA - ant.desconto2);
                q.ParamByName("NUMERO").SetAsString(r.TITULO);
              });
    } catch (const std::exception& e) {
      Falha("Erro na gravação do Título (" + r.TITULO + ") : ", e);
    }
  }

  // A re-import of the same payment takes back only this title's part of the earlier
  // posting: its accounting entries and its amount in the earlier bank entry (removed
  // when nothing is left of it), then its payment rows.
  void DesfazAnterior(const Recebimento& r, const std::string& docto, const Anteriores& ant) {
    // The bank and accounting entries are undone only when the earlier rows carried a bank-entry
    // number.
    if (!ant.lancamento.empty()) {
      try {
        Executa({"UPDATE " + t_("CONTACOR") + " SET VALOR = VALOR - :VALOR",
                 "WHERE LANCAMENTO = :LANCAMENTO"},
                [&](db::TJovQuery& q) {
                  // Only this title's earlier paid sum is taken out, e.g. an entry of 300.00 less
                  // 96.51 leaves 203.49; an entry left under half a cent is deleted.
                  q.ParamByName("VALOR").SetAsFloat(ant.valorPago);
                  q.ParamByName("LANCAMENTO").SetAsString(ant.lancamento);
                });
        Executa({"DELETE FROM " + t_("CONTACOR"), "WHERE LANCAMENTO = :LANCAMENTO",
                 "AND VALOR < 0.005"},
                [&](db::TJovQuery& q) { q.ParamByName("LANCAMENTO").SetAsString(ant.lancamento); });
      } catch (const std::exception& e) {
        Falha("Erro ao excluir Lançamento Finaceiro (" + r.TITULO + ") : ", e);
      }
      try {
        // Only this title's accounting rows under that earlier entry are removed.
        Executa({"DELETE FROM " + t_("CONTABIL"), "WHERE LANCAMENTO = :LANCAMENTO",
                 "AND NUMERO = :NUMERO"},
                [&](db::TJovQuery& q) {
                  q.ParamByName("LANCAMENTO").SetAsString(ant.lancamento);
                  q.ParamByName("NUMERO").SetAsString(r.TITULO);
                });
      } catch (const std::exception& e) {
        Falha("Erro ao excluir Lançamento Contabil (" + r.TITULO + ") : ", e);
      }
    }
    try {
      // The old payment rows go last, after their sums have been used above.
      Executa({"DELETE FROM " + t_("RECEBERB"), "WHERE NUMERO = :NUMERO", "AND DOCTO = :DOCTO",
               "AND DT_PAGTO = :DATA"},
              [&](db::TJovQuery& q) {
                q.ParamByName("NUMERO").SetAsString(r.TITULO);
                q.ParamByName("DOCTO").SetAsString(docto);
                q.ParamByName("DATA").SetAsDate(r.DATACON);
              });
    } catch (const std::exception& e) {
      Falha("Erro ao excluir Pagto (" + r.TITULO + ") : ", e);
    }
  }

  void InserePagamento(const Recebimento& r, const std::string& docto, double pago,
                       double desconto2, const char* comissao, const std::string& erro) {
    try {
      Executa({"INSERT INTO " + t_("RECEBERB"),
               "(LANCAMENTO,NUMERO,VALOR2,DT_PAGTO,DT_CONT,HISTORICO,VALOR_PAGO,JUROS,VAL_DEV,",
               "QT_DEV, DESCONTO, DESCONTO2, DESCONTO3, DOCTO, OBS, COMISSAO)", "VALUES",
               "(:LANCAMENTO,:NUMERO, :VALOR2, :DT_PAGTO, :DT_CONT, :HISTORICO, :VALOR_PAGO, "
               ":JUROS, :VAL_DEV,",
               ":QT_DEV, :DESCONTO, :DESCONTO2, :DESCONTO3, :DOCTO, :OBS, :COMISSAO)"},
              [&](db::TJovQuery& q) {
                q.ParamByName("LANCAMENTO").SetAsString(lancamento_);
                q.ParamByName("NUMERO").SetAsString(r.TITULO);
                q.ParamByName("VALOR2").SetAsFloat(r.VLVALOR2);
                q.ParamByName("DT_PAGTO").SetAsDate(r.DATACON);
                q.ParamByName("DT_CONT").SetAsDate(dataContabil_);
                q.ParamByName("HISTORICO").SetAsString(historico_);
                q.ParamByName("VALOR_PAGO").SetAsFloat(pago);
                for (const char* zero : {"JUROS", "VAL_DEV", "QT_DEV", "DESCONTO", "DESCONTO3"})
                  q.ParamByName(zero).SetAsFloat(0);
                q.ParamByName("DESCONTO2").SetAsFloat(desconto2);
                q.ParamByName("DOCTO").SetAsString(docto);
                q.ParamByName("OBS").SetAsString(rtl::Copy(r.DESCRICAO, 1, 100));
                q.ParamByName("COMISSAO").SetAsString(comissao);
              });
    } catch (const std::exception& e) {
      Falha(erro + r.TITULO + ") : ", e);
    }
  }

  void LeContaEHistorico() {
    auto conta = Le({"SELECT BANCO, PENDENTE FROM " + t_("CADCONTA") + " WHERE CONTA = :CONTA "},
                    [&](db::TJovQuery& q) { q.ParamByName("CONTA").SetAsString(conta_); });
    banco_ = conta->Eof() ? "" : rtl::TrimRight(conta->FieldByName("BANCO").AsString());
    pendente_ = conta->Eof() ? "" : rtl::TrimRight(conta->FieldByName("PENDENTE").AsString());
    // An account with PENDENTE 'S' keeps it; otherwise, including when the account is missing, the
    // history's SITUACAO 'P' gives "S" and anything else gives "N".
    if (pendente_ == "S") return;
    auto hist = Le({"SELECT SITUACAO FROM " + t_("HISTCP") + " WHERE HISTORICO = :HISTORICO "},
                   [&](db::TJovQuery& q) { q.ParamByName("HISTORICO").SetAsString(historico_); });
    pendente_ =
        !hist->Eof() && rtl::Trim(hist->FieldByName("SITUACAO").AsString()) == "P" ? "S" : "N";
  }

  bool Contabiliza() {
    auto q = Le({"SELECT VALOR FROM EMP_PARAM WHERE CODIGO = :CODIGO",
                 "AND TIPO = :TIPO AND EMPRESA = :EMPRESA"},
                [](db::TJovQuery& q) {
                  // Parameter 30 of type FIN for company 001 turns accounting off only when it
                  // exists and is "N"; a missing row also turns it off.
                  q.ParamByName("CODIGO").SetAsInteger(30);
                  q.ParamByName("TIPO").SetAsString("FIN");
                  q.ParamByName("EMPRESA").SetAsString("001");
                });
    return !q->Eof() && rtl::Trim(q->FieldByName("VALOR").AsString()) != "N";
  }

  // The most specific account class found: each level replaces the one before.
  std::string ClasseConta(const Recebimento& r, int passo) {
    std::string k;
    // Level 1 matches the account alone, with the other keys set to "0"; levels 2 to 4 add the
    // history, the class and the portfolio "000". Pass 1 uses the configured account and pass 2
    // the customer code.
    for (int nivel = 1; nivel <= 4; ++nivel) {
      auto q = Le({"SELECT CONTA_CONT FROM " + t_("CLASSE_CONTA"),
                   "WHERE CONTA = :CONTA AND HISTORICO = :HISTORICO",
                   "AND CLASSE = :CLASSE AND CARTEIRA = :CARTEIRA", "AND CODCLI = :CODCLI"},
                  [&](db::TJovQuery& q) {
                    q.ParamByName("CONTA").SetAsString(passo == 1 ? conta_ : r.CODCLI);
                    q.ParamByName("HISTORICO").SetAsString(nivel >= 2 ? historico_ : "0");
                    q.ParamByName("CLASSE").SetAsString(nivel >= 3 ? r.CLASSE : "0");
                    q.ParamByName("CARTEIRA").SetAsString(nivel >= 4 ? "000" : "0");
                    q.ParamByName("CODCLI").SetAsString("0");
                  });
      if (!q->Eof()) k = rtl::TrimRight(q->FieldByName("CONTA_CONT").AsString());
    }
    return k;
  }

  // "0" counts as no account, the same as an empty text.
  static bool SemConta(const std::string& c) { return c.empty() || c == "0"; }

  // Pass 1 books the payment, pass 2 the fee.
  void Contabil(const Recebimento& r, int passo) {
    const std::string k = ClasseConta(r, passo);
    auto nat = Le({"SELECT CONTA_C, CONTA_D FROM " + t_("NAT_CONTA"),
                   "WHERE CODIGO = :CODIGO AND TIPO = :TIPO"},
                  [&](db::TJovQuery& q) {
                    q.ParamByName("CODIGO").SetAsString(k);
                    q.ParamByName("TIPO").SetAsString("VF");
                  });
    const std::string natC =
        nat->Eof() ? "" : rtl::TrimRight(nat->FieldByName("CONTA_C").AsString());
    const std::string natD =
        nat->Eof() ? "" : rtl::TrimRight(nat->FieldByName("CONTA_D").AsString());
    auto cli = Le({"SELECT CONTAC, NOME FROM " + t_("ENTIDADE") + " WHERE CODCLI = :CODCLI "},
                  [&](db::TJovQuery& q) { q.ParamByName("CODCLI").SetAsString(r.CODCLI); });
    const std::string nome = cli->Eof() ? "" : rtl::TrimRight(cli->FieldByName("NOME").AsString());
    // The credit is the nature's CONTA_C on pass 1 and the class account on pass 2, falling back
    // to the customer's CONTAC.
    std::string credito = passo == 1 ? natC : k;
    if (SemConta(credito) && !cli->Eof())
      credito = rtl::TrimRight(cli->FieldByName("CONTAC").AsString());
    // The debit is the nature's CONTA_D, else the class account on pass 1, else on pass 2 the
    // first chart account of type RC.
    std::string debito = natD;
    if (SemConta(debito)) {
      if (passo == 1) {
        debito = k;
      } else {
        auto plano = Le({"SELECT CODIGO FROM " + t_("CONTA_CONT") + " WHERE TIPO = :TIPO "},
                        [](db::TJovQuery& q) { q.ParamByName("TIPO").SetAsString("RC"); });
        if (!plano->Eof()) debito = rtl::TrimRight(plano->FieldByName("CODIGO").AsString());
      }
    }
    try {
      Executa({"INSERT INTO " + t_("CONTABIL"),
               "(LANCAMENTO, ORDEM, DOCTO, NUMERO, DATA, DATA_LAN, VALOR, OPERACAO,",
               "CONTA_D, CONTA_C, CONTA_R, TIPO, OBSERVACAO)", "VALUES",
               "(:LANCAMENTO, :ORDEM, :DOCTO, :NUMERO, :DATA, :DATA_LAN, :VALOR, :OPERACAO,",
               ":CONTA_D, :CONTA_C, :CONTA_R, :TIPO, :OBSERVACAO)"},
              [&](db::TJovQuery& q) {
                q.ParamByName("LANCAMENTO").SetAsString(lancamento_);
                q.ParamByName("ORDEM").SetAsInteger(ordem_);
                q.ParamByName("DOCTO").SetAsString(r.TITULO);
                q.ParamByName("NUMERO").SetAsString(r.TITULO);
                q.ParamByName("DATA").SetAsDate(dataContabil_);
                q.ParamByName("DATA_LAN").SetAsDate(hoje_);
                q.ParamByName("VALOR").SetAsFloat(passo == 1 ? r.VLLANC : r.VLTAXA);
                // Yapay fees are booked with operation "-" and every other entry with "+".
                q.ParamByName("OPERACAO").SetAsString(passo == 2 && layout_ == lrYapay ? "-" : "+");
                q.ParamByName("CONTA_D").SetAsString(debito);
                q.ParamByName("CONTA_C").SetAsString(credito);
                q.ParamByName("CONTA_R").SetAsString("");
                q.ParamByName("TIPO").SetAsString(passo == 1 ? "RR" : "RC");
                q.ParamByName("OBSERVACAO").SetAsString(rtl::Copy(r.CODCLI + " - " + nome, 1, 100));
              });
      // The order number grows only after a successful insert and runs across all titles under the
      // one entry number.
      ++ordem_;
    } catch (const std::exception& e) {
      Falha("Erro na gravação da Contabil (" + r.TITULO + ") : ", e);
    }
  }

  db::TJovDatabase& conexao_;
  const std::function<std::string(const std::string&)>& t_;
  int layout_;
  std::string historico_, conta_, lancamento_;
  rtl::TDateTime dataContabil_, hoje_;
  std::string banco_, pendente_, grupo_;
  int ordem_ = 1;
  double total_ = 0;
};

}  // namespace

void ImportaReceber::ImportaRecebimentos(const std::vector<Recebimento>& planilha,
                                         const Progresso& barra, const std::string& historico,
                                         int layout, rtl::TDateTime dataContabil,
                                         const std::string& conta) {
  // On a closed connection nothing happens: no progress is reported and no number is taken.
  if (!conexao_.Connected()) return;
  const int total = static_cast<int>(planilha.size());
  if (barra) barra(0, total);
  // One number for the whole import, taken (and committed) whatever the import does.
  const std::string lancamento = ProximoCodigo("CONTACOR", "LANCAMENTO", 6);
  const std::function<std::string(const std::string&)> tabela = [this](const std::string& t) {
    return Tabela(t);
  };
  Postagem postagem(conexao_, tabela, layout, historico, dataContabil, conta, lancamento);
  try {
    int n = 0;
    for (const Recebimento& r : planilha) {
      // Rows that are not importable still move the progress bar.
      if (Importavel(r)) postagem.Titulo(r);
      if (barra) barra(++n, total);
    }
    postagem.LancamentoBancario();
    // A single commit covers every title and the bank entry, and the transaction context stays
    // open for further work.
    conexao_.CommitRetaining();
  } catch (...) {
    // Nothing of this import stays: not the titles before the failure, nor a bank entry.
    if (conexao_.InTransaction()) conexao_.RollbackRetaining();
    // After the rollback the original exception reaches the caller unchanged.
    throw;
  }
}

}  // namespace configurador
