// Writing imported customers: matched by CPF/CNPJ (or, without one, by e-mail or name),
// inserted with a new code or updated, and their postal codes registered.
#include <exception>

#include "integracao/Gravacao.h"
#include "integracao/PassLock.h"
#include "integracao/TProcJovECommerce.h"
#include "integracao/UntFuncoes.h"
#include "integracao/untBuscaCEP.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace {

// The masked document; no digits give an empty text rather than a mask of nothing.
std::string Documento(const std::string& texto) {
  std::string digitos = integracao::SoNumeros(texto);
  return digitos.empty() ? "" : integracao::FormataCPFCNPJ(digitos);
}

bool Preenchido(const std::string& texto) {
  return !rtl::Trim(texto).empty();
}

void Define(db::TJovQuery& q, const char* parametro, const std::string& valor) {
  q.ParamByName(parametro).SetAsString(valor);
}

// For columns a statement may lack (the address numbers on some platforms).
void DefineSeExiste(db::TJovQuery& q, const char* parametro, const std::string& valor) {
  if (db::Param* p = q.Params().FindParam(parametro)) p->SetAsString(valor);
}

// What a customer is matched by, as the key of its lock; empty when it cannot be matched.
std::string ChaveCliente(const std::string& digitos, const std::string& email,
                         const std::string& nome) {
  if (!digitos.empty()) return "CNPJ " + digitos;
  if (Preenchido(email)) return "EMAIL " + rtl::AnsiUpperCase(rtl::Trim(email));
  return Preenchido(nome) ? "NOME " + nome : "";
}

}  // namespace

void TProcJovECommerce::GravaClientes(Gravacao& g) {
  if (!FCDSClientes->Active() || Regras().clientesDoErp) return;
  for (FCDSClientes->First(); !FCDSClientes->Eof(); FCDSClientes->Next()) {
    try {
      GravaCliente(g);
    } catch (const std::exception& e) {
      FalhaCliente(e.what());
    }
  }
}

// A customer that cannot be written is undone alone (the ones before it are committed)
// and left without an ERP code, so that only its own orders are skipped.
void TProcJovECommerce::FalhaCliente(const std::string& erro) {
  FConexaoJov->RollbackRetaining();
  data::ClientDataSet& c = *FCDSClientes;
  if (c.State() != data::DataSetState::Browse) c.Cancel();
  c.Edit();
  c.FieldByName("CLIERP").SetAsString("");
  c.Post();
  const std::string nome = c.FieldByName("NOME").AsString();
  const std::string documento = c.FieldByName("CNPJ").AsString();
  const std::string mensagem =
      "Erro na Gravação do Cliente: " + nome + " CPF/CNPJ : " + documento + " Erro : " + erro;
  RegistraLog(mensagem, "E");
  GravaLogIntegracao(documento.empty() ? nome : documento, NomePlataforma(), "Importando Cliente",
                     mensagem, 1);
}

// One CDSClientes row. A written customer is committed before the next one, with its
// postal code, so that its LOG_INTEGRACAO row never speaks of a row that may be undone.
void TProcJovECommerce::GravaCliente(Gravacao& g) {
  data::ClientDataSet& c = *FCDSClientes;
  std::string codigo;
  const std::string digitos = integracao::SoNumeros(c.FieldByName("CNPJ").AsString());
  const std::string email = c.FieldByName("EMAIL").AsString();
  const std::string nome = c.FieldByName("NOME").AsString();
  auto busca = [&] {
    return digitos.empty() ? BuscaClienteSemDocumento(email, nome, codigo)
                           : BuscaCliente("", digitos, codigo);
  };
  bool existe = busca();
  // Another pass or program may be inserting the same customer right now: look again
  // under a lock on its key, held until this customer is committed.
  if (const std::string chave = ChaveCliente(digitos, email, nome); !existe && !chave.empty()) {
    integracao::LockKeyInTransaction(*FConexaoJov, chave);
    existe = busca();
  }
  const bool escreve = !existe || FbAlteraClientes;
  if (!existe) ProximoCodigo(DBLocal("ENTIDADE"), "CODCLI", codigo, 5);
  db::TJovQuery& q = g.cliente;
  NovoTexto(q, existe ? FSQLCLIUpdate : FSQLCLIInsert);
  TipaParametros(g, q, DBLocal("ENTIDADE"), c);
  std::string evento;
  if (escreve) {
    PreencheCliente(q, codigo);
    const std::string documento = " CPF/CNPJ : " + q.ParamByName("CNPJ").AsString();
    RegistraLog("Inicia a Gravação do Cliente: " + codigo + documento, "I");
    if (existe) {
      CompletaClienteExistente(g);
      evento = "Alterado o Cliente: " + codigo + documento;
    } else {
      Define(q, "ATIVO", "S");
      Define(q, "BLOQUEIO", "N");
      Define(q, "CONDICAO", "0");
      q.ParamByName("CREDITO").SetAsFloat(0);
      q.ParamByName("DATA_CAD").SetAsDateTime(rtl::Now());
      Define(q, "TIPO_ENTIDADE", "C");
      Define(q, "SIMPLES", "N");
      Define(q, "COD_PAIS", "1058");
      AplicaDadosPadrao(FDadosPadraoCli, q, "FDadosPadraoCli");
      if (Regras().comissoes) GravaComissaoCliente(q);
      evento = "Gravado o Cliente: " + codigo + documento;
    }
    q.ExecSQL();
    RegistraLog(evento, "I");
  }
  c.Edit();
  c.FieldByName("CLIERP").SetAsString(codigo);
  c.Post();
  if (!escreve) return;
  GravaCEP();
  FConexaoJov->CommitRetaining();
  GravaLogIntegracao(codigo, NomePlataforma(), "Importando Cliente", evento, 0);
}

void TProcJovECommerce::PreencheCliente(db::TJovQuery& q, const std::string& codigo) {
  const data::ClientDataSet& c = *FCDSClientes;
  auto campo = [&c](const char* nome) { return c.FieldByName(nome).AsString(); };
  auto copia = [&](const char* nome) { Define(q, nome, campo(nome)); };

  Define(q, "CODCLI", codigo);
  copia("NOME");
  std::string codRep = campo("CODREP");
  if (codRep.empty())
    if (const TStrObj* padrao = FDadosPadraoCli.Find("CODREP"); padrao && Preenchido(padrao->Value))
      codRep = padrao->Value;
  if (!codRep.empty()) Define(q, "CODREP", codRep);
  if (Preenchido(campo("INSCRICAO"))) copia("INSCRICAO");
  const std::string cnpj = Documento(campo("CNPJ"));
  for (const char* nome : {"CNPJ", "CNPJ_COB", "CNPJ_ENT"}) Define(q, nome, cnpj);
  for (const char* nome : {"ENDERECO", "BAIRRO", "EMAIL", "TELEFONE", "FAX", "COMPLEMENTO"})
    copia(nome);
  for (const char* nome : {"END_COB", "END_ENT"}) Define(q, nome, campo("ENDERECO"));
  Define(q, "TIPO", rtl::Length(cnpj) > 14 ? "2" : "1");
  if (Preenchido(campo("FANTASIA"))) copia("FANTASIA");
  for (const char* nome : {"BAIRRO_ENT", "BAIRRO_COB"}) Define(q, nome, campo("BAIRRO"));
  Define(q, "FONE_COB", campo("TELEFONE"));
  if (q.Params().FindParam("NUM_END"))
    for (const char* nome : {"NUM_END", "NUM_ENT", "NUM_COB"})
      DefineSeExiste(q, nome, campo("NUM_END"));
  for (const char* nome : {"CEP", "CEP_COB", "CEP_ENT"}) Define(q, nome, campo("CEP"));
  copia("SEXO");
  // No birth date is NULL, never day zero.
  if (const data::Field& nascimento = c.FieldByName("DT_NASC");
      !nascimento.IsNull() && nascimento.AsDateTime() > 0)
    q.ParamByName("DT_NASC").SetAsDateTime(nascimento.AsDateTime());
  if (Preenchido(campo("END_ENT")))
    for (const char* nome : {"END_ENT", "BAIRRO_ENT", "NUM_ENT", "CEP_ENT", "COMP_ENT", "INSC_ENT"})
      DefineSeExiste(q, nome, campo(nome));
  if (Preenchido(campo("END_COB")))
    for (const char* nome : {"END_COB", "BAIRRO_COB", "NUM_COB", "CEP_COB", "INSC_COB"})
      DefineSeExiste(q, nome, campo(nome));
  copia("HISTORICO");
}

// An update keeps the stored value of every column the platform gave nothing for.
void TProcJovECommerce::CompletaClienteExistente(Gravacao& g) {
  db::TJovQuery& q = g.cliente;
  db::TJovQuery& atual = g.leCliente;
  atual.ParamByName("CODCLI").SetAsString(q.ParamByName("CODCLI").AsString());
  atual.Open();
  if (atual.Eof()) return;
  if (Regras().historicoCliente) {
    std::string historico = atual.FieldByName("HISTORICO").AsString();
    if (historico.empty())
      if (const TStrObj* padrao = FDadosPadraoCli.Find("HISTORICO")) historico = padrao->Value;
    Define(q, "HISTORICO", historico);
  }
  // An empty text is no value either: the platform sent nothing for that column.
  for (int i = 0; i < q.Params().Count(); ++i) {
    db::Param& p = q.Params()[i];
    const data::Field* coluna = atual.FindField(p.Name());
    const bool semValor = p.IsNull() || rtl::Trim(p.AsString()).empty();
    if (semValor && coluna && !coluna->IsNull()) p.SetValue(coluna->Value());
  }
}

void TProcJovECommerce::GravaComissaoCliente(db::TJovQuery& cliente) {
  const std::string codigo = cliente.ParamByName("CODCLI").AsString();
  try {
    auto q = NovaQuery();
    q->SQL().Add("INSERT INTO " + DBLocal("CLI_COM") + " ( ");
    q->SQL().Add("CODCLI, CODREP, COM1, COM2");
    q->SQL().Add(") VALUES (");
    q->SQL().Add(":CODCLI, :CODREP, :COM1, :COM2)");
    q->ParamByName("CODCLI").SetAsString(codigo);
    q->ParamByName("CODREP").SetAsString(cliente.ParamByName("CODREP").AsString());
    q->ParamByName("COM1").SetAsFloat(0);
    q->ParamByName("COM2").SetAsFloat(0);
    q->ExecSQL();
  } catch (const std::exception& e) {
    RegistraLog("Erro na Gravação do Commissão do Cliente: " + codigo + " Erro : " + e.what(), "E");
  }
}

bool TProcJovECommerce::BuscaCliente(const std::string& CodCli, const std::string& CNPJ,
                                     std::string& Codigo) {
  auto q = NovaQuery();
  q->SQL().Add("SELECT");
  q->SQL().Add("CLI.CODCLI");
  q->SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLI ");
  if (Preenchido(CodCli)) {
    q->SQL().Add("WHERE CLI.CODCLI = :CODCLI");
    q->ParamByName("CODCLI").SetAsString(CodCli);
  } else if (Preenchido(CNPJ)) {
    q->SQL().Add("WHERE CLI.CNPJ = :CNPJ");
    q->ParamByName("CNPJ").SetAsString(integracao::FormataCPFCNPJ(CNPJ));
  } else {
    q->SQL().Add("WHERE 1 = 2 ");
  }
  q->Open();
  if (q->Eof()) return false;
  Codigo = q->FieldByName("CODCLI").AsString();
  return true;
}

// A customer without CPF/CNPJ is the stored customer without one that has the same
// e-mail (letter case aside) or, when there is no e-mail either, the same name and no
// e-mail; so the same platform customer is not created again at every pass.
bool TProcJovECommerce::BuscaClienteSemDocumento(const std::string& Email, const std::string& Nome,
                                                 std::string& Codigo) {
  const std::string email = rtl::Trim(Email);
  if (email.empty() && !Preenchido(Nome)) return false;
  auto q = NovaQuery();
  q->SQL().Add("SELECT CLI.CODCLI");
  q->SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLI ");
  q->SQL().Add("WHERE (CLI.CNPJ IS NULL OR CLI.CNPJ = '' OR CLI.CNPJ = :SEMDIGITOS)");
  if (!email.empty()) {
    q->SQL().Add("AND UPPER(CLI.EMAIL) = :EMAIL");
    q->ParamByName("EMAIL").SetAsString(rtl::AnsiUpperCase(email));
  } else {
    q->SQL().Add("AND (CLI.EMAIL IS NULL OR CLI.EMAIL = '')");
    q->SQL().Add("AND CLI.NOME = :NOME");
    q->ParamByName("NOME").SetAsString(Nome);
  }
  q->SQL().Add("ORDER BY CLI.CODCLI");
  // Rows written before empty documents were stored empty carry the bare mask.
  q->ParamByName("SEMDIGITOS").SetAsString(integracao::FormataCPFCNPJ(""));
  q->Open();
  if (q->Eof()) return false;
  Codigo = q->FieldByName("CODCLI").AsString();
  return true;
}

void TProcJovECommerce::GravaCEP() {
  const std::string cep = rtl::Trim(FCDSClientes->FieldByName("CEP").AsString());
  if (cep.empty()) return;
  auto q = NovaQuery();
  q->SQL().Add("SELECT DISTINCT 1 FROM " + DBLocal("CADCEP"));
  q->SQL().Add("WHERE CEP = :CEP");
  q->ParamByName("CEP").SetAsString(cep);
  q->Open();
  if (!q->Eof()) return;
  data::ClientDataSet& ceps = *FCDSCEPs;
  if (!ceps.Active() || !ceps.Locate("CEP", data::Value(cep))) return;

  std::string uf, ibge;
  integracao::BuscaCEP(ceps.FieldByName("CEP").AsString(), uf, FEnderecoProxy, ibge, FPortaProxy);
  q->Close();
  NovoTexto(*q, "SELECT COD_CID FROM " + DBLocal("CIDADE"));
  if (!ibge.empty()) {
    q->SQL().Add("WHERE COD_CID = :COD_CID");
    q->ParamByName("COD_CID").SetAsString(ibge);
  } else {
    q->SQL().Add("WHERE UPPER(NOME_CID) = :NOME_CID");
    q->SQL().Add("AND UPPER(COD_EST) = :COD_EST");
    q->ParamByName("NOME_CID")
        .SetAsString(rtl::AnsiUpperCase(rtl::Trim(ceps.FieldByName("CIDADE").AsString())));
    q->ParamByName("COD_EST").SetAsString(
        rtl::AnsiUpperCase(rtl::Trim(ceps.FieldByName("UF").AsString())));
  }
  q->Open();
  std::string codigo = ibge;
  if (q->Eof() && !ibge.empty()) {
    auto cidade = NovaQuery();
    cidade->SQL().Add("INSERT INTO " + DBLocal("CIDADE") + " ( ");
    cidade->SQL().Add("NOME_CID, COD_CID, COD_EST");
    cidade->SQL().Add(") VALUES (");
    cidade->SQL().Add(":NOME_CID, :COD_CID, :COD_EST)");
    cidade->ParamByName("NOME_CID").SetAsString(ceps.FieldByName("CIDADE").AsString());
    cidade->ParamByName("COD_CID").SetAsString(ibge);
    cidade->ParamByName("COD_EST").SetAsString(uf);
    cidade->ExecSQL();
  } else if (ibge.empty()) {
    codigo = q->Eof() ? "" : q->FieldByName("COD_CID").AsString();
  }
  if (rtl::Trim(codigo).empty()) return;
  auto insere = NovaQuery();
  insere->SQL().Add("INSERT INTO " + DBLocal("CADCEP") + " ( ");
  insere->SQL().Add("CEP, COD_CID");
  insere->SQL().Add(") VALUES (");
  insere->SQL().Add(":CEP, :COD_CID)");
  insere->ParamByName("CEP").SetAsString(ceps.FieldByName("CEP").AsString());
  insere->ParamByName("COD_CID").SetAsString(codigo);
  insere->ExecSQL();
}
