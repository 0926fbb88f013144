#pragma once
// The receivables import: payments that online payment services report in a spreadsheet
// (MoIP, Pagar.me, Yapay layouts) are matched with the open receivable titles of their
// ERP orders and booked: payment and fee rows in RECEBERB, the title in RECEBER, one bank
// entry in CONTACOR for the whole import and, when the company allows, accounting entries
// in CONTABIL. Every posting of one import is written in one transaction.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/DateTime.h"

namespace db {
class TJovDatabase;
}
namespace planilha {
class Planilha;
}

namespace configurador {

// Item index of the layout choice.
enum LayoutRecebimento { lrMoIP = 0, lrPagarMe = 1, lrYapay = 2 };

// One payment of the sheet, with the title it matched.
struct Recebimento {
  std::string ID;         // the sheet's id of the payment
  std::string DESCRICAO;  // up to 70 characters
  int PARCELA = 0;
  int TOTPARC = 0;
  double VLLANC = 0;  // amount paid
  double VLBRUTO = 0;
  double VLTAXA = 0;  // the fee
  std::string DATA;   // date text of the sheet, up to 18 characters
  std::string PAGAMENTO;
  std::string PEDIDO;
  std::string IDPEDIDO;        // the platform order key (PEDIDO.PED_CLI)
  rtl::TDateTime DATACON = 0;  // the payment date
  // The matched title; TITULO empty when none matched.
  std::string TITULO;
  double VLSALDO = 0;
  double VLVALOR2 = 0;
  std::string CODCLI, BANCO, CLASSE;
  // Why the import leaves the row out; empty when it books it.
  std::string SITUACAO;
};

// The rows of one load with its totals.
struct CargaRecebimentos {
  std::vector<Recebimento> Linhas;  // ordered by TITULO, PARCELA
  rtl::TDateTime DataProposta = 0;  // proposed accounting date
  double TotalPago = 0;
  double Saldo = 0;
};

// A row of the sheet that could not be read: "Erro na Leitura da Planilha : " + cause.
class ErroLeituraPlanilha : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// x rounded to two decimals.
double r2(double x);
// An amount in hundredths ("12345" is 123.45); 0 when the text is no whole number.
double ValorEmCentavos(const std::string& texto);

// Reads the layout's rows (row 1 is the header) and the proposed accounting date; another
// layout index reads nothing. Raises ErroLeituraPlanilha on a row that cannot be read.
CargaRecebimentos LeRecebimentos(const planilha::Planilha& planilha, int layout);

class ImportaReceber {
 public:
  using NomeTabela = std::function<std::string(const std::string&)>;
  using Progresso = std::function<void(int posicao, int maximo)>;

  // `dbLocal` gives a table's name for the chosen company.
  ImportaReceber(db::TJovDatabase& conexao, NomeTabela dbLocal);

  // The separator between title number and instalment ("/" when the company has none).
  std::string SeparadorDuplicata();
  // The next free number of a table and column ("_001" tables), committed at once.
  std::string ProximoCodigo(const std::string& Tabela, const std::string& Campo, int Tamanho);

  // Reads the spreadsheet file in the layout and matches each payment with its title.
  // Errors of the file reach the caller; a row that cannot be read raises
  // ErroLeituraPlanilha and nothing is loaded.
  CargaRecebimentos CarregaPlanilhaRecebimentos(const std::string& arquivo, int layout,
                                                const Progresso& barra = {});
  // Matches every row of a load with the open title of its order and sums the totals.
  void CasaTitulos(CargaRecebimentos& carga, int layout, const Progresso& barra = {});

  // Books the rows in one transaction: on a failure nothing is written and the error
  // (with the title number) is raised.
  void ImportaRecebimentos(const std::vector<Recebimento>& planilha, const Progresso& barra,
                           const std::string& historico, int layout, rtl::TDateTime dataContabil,
                           const std::string& conta);

 private:
  std::string Tabela(const std::string& nome) const;

  db::TJovDatabase& conexao_;
  NomeTabela dbLocal_;
};

}  // namespace configurador
