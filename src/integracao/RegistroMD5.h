#pragma once
// Row digests that decide whether a product row changed since its last send.
#include <string>

#include "integracao/TComunicacao.h"

namespace data {
class DataSet;
}

// MD5 of the text as 32 upper-case hex digits; every character above code 127 counts as
// "?" (one byte per character).
std::string GeraMD5(const std::string& texto);

// The digest of the current row's field texts joined in field order. For Tipo "P" the
// fields PRODUCT_ID and MD5 are left out (and, for QCommerce, REGIAO, PRECO_00 and
// DESTABELA). A blank joined text gives the empty digest.
std::string MD5Registro(const data::DataSet& dataSet, const std::string& tipo,
                        TComunicacao plataforma);
