// Writing what the connector loaded into the ERP: the frame around the customers and the
// orders, parameter typing and default values.
#include <exception>

#include "integracao/Gravacao.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace {

// The parameter type of a column on Oracle: dates carry their time, currency is a number.
data::FieldType TipoOracle(data::FieldType tipo) {
  if (tipo == data::FieldType::Date) return data::FieldType::DateTime;
  if (tipo == data::FieldType::Currency) return data::FieldType::Float;
  return tipo;
}

const data::FieldDef* Coluna(const data::FieldDefs& defs, const std::string& nome) {
  for (const data::FieldDef& def : defs)
    if (rtl::SameText(def.Name, nome)) return &def;
  return nullptr;
}

}  // namespace

// A failed order or customer is held back (MantemNaJanela) and the pass answers false,
// but the back-channel still runs; only a write that broke off as a whole skips it.
bool TProcJovECommerce::GravaDados() {
  bool resposta = true;
  bool interrompida = false;
  if (!FCDSPedidos->IsEmpty() || !FCDSClientes->IsEmpty()) {
    if (!ConectaBase()) return false;
    RegistraLog("Inicia a Gravação na Base de Dados", "I");
    db::StatementCacheScope preparados(*FConexaoJov);
    Gravacao g;
    try {
      PreparaGravacao(g);
      GravaClientes(g);
      BuscaRegiaoPadrao(g.regiaoPadrao);
      GravaPedidos(g);
      FinalizaGravacao(g);
    } catch (const std::exception& e) {
      try {
        FConexaoJov->RollbackRetaining();
      } catch (const std::exception&) {
        // the write's own error is the one to report
      }
      RegistraLog(std::string("Erro na Gravação da Base de Dados: ") + e.what(), "E");
      g.resposta = false;
      g.interrompida = true;
    }
    try {
      DevolveCodigos();
    } catch (const std::exception&) {
      // the numbers not used stay a gap, as a failed order leaves one
    }
    FCDSPedItens->SetFiltered(false);
    FCDSPedido4->SetFiltered(false);
    FCDSPedReserva->SetFiltered(false);
    RegistraLog("Termino da Gravação da Base de Dados", "I");
    resposta = g.resposta;
    interrompida = g.interrompida;
  }
  if (interrompida) return false;
  const bool retorno = GravaRetorno();
  GravaDataINI();
  return resposta && retorno;
}

void TProcJovECommerce::PreparaGravacao(Gravacao& g) {
  for (db::TJovQuery* q :
       {&g.leCliente, &g.clientePedido, &g.cliente, &g.pedido, &g.item, &g.reserva, &g.logPedido})
    q->SetDatabase(FConexaoJov.get());
  g.leCliente.SQL().Add("SELECT * FROM " + DBLocal("ENTIDADE") + " WHERE CODCLI = :CODCLI ");
  g.financeiro = rtl::IntToStr(rtl::StrToIntDef(rtl::Trim(BuscaParametro("VEN", 210)), 0));
  g.bloqueio = BuscaParametro("VEN", 160);
  g.colecao = BuscaParametro("VEN", 230);
}

// The orders are committed in groups as they go; what is left here is the end of the run.
void TProcJovECommerce::FinalizaGravacao(Gravacao& g) {
  if (!g.resposta) {
    FConexaoJov->RollbackRetaining();
    return;
  }
  try {
    FConexaoJov->CommitRetaining();
    RegistraLog("Informações Gravadas", "I");
  } catch (const std::exception& e) {
    FConexaoJov->RollbackRetaining();
    RegistraLog(std::string("Erro ao dar Commit : ") + e.what(), "E");
    g.resposta = false;
    g.interrompida = true;
  }
}

// Values are converted to the column's type when bound, so texts written with the
// regional settings (default values, "10,5", "31/12/2024") reach the database right.
void TProcJovECommerce::TipaParametros(Gravacao& g, db::TJovQuery& q, const std::string& tabela,
                                       const data::DataSet& cds) {
  const bool oracle = FConexaoJov->DriverName() == "Ora";
  if (oracle) {
    for (int i = 0; i < q.Params().Count(); ++i) {
      db::Param& p = q.Params()[i];
      if (const data::Field* f = cds.FindField(p.Name())) p.SetDataType(TipoOracle(f->DataType()));
    }
    return;
  }
  auto it = g.colunas.find(tabela);
  if (it == g.colunas.end()) {
    db::TJovQuery estrutura;
    estrutura.SetDatabase(FConexaoJov.get());
    estrutura.SQL().Add("SELECT * FROM " + tabela + " WHERE 1 = 2");
    estrutura.Open();
    it = g.colunas.emplace(tabela, estrutura.FieldDefs()).first;
  }
  for (int i = 0; i < q.Params().Count(); ++i) {
    db::Param& p = q.Params()[i];
    if (const data::FieldDef* def = Coluna(it->second, p.Name())) p.SetDataType(def->DataType);
  }
}

void TProcJovECommerce::AplicaDadosPadrao(const TListaDadosPadrao& lista, db::TJovQuery& q,
                                          const std::string& nomeLista) {
  const bool codRepSoVazio = Regras().representantePadrao && nomeLista == "FDadosPadraoPed";
  for (const auto& [nome, dado] : lista) {
    db::Param* p = q.Params().FindParam(nome);
    if (!p) continue;
    if (codRepSoVazio && rtl::SameText(nome, "CODREP") && !p->AsString().empty()) continue;
    p->SetAsString(dado.Value);
  }
}
