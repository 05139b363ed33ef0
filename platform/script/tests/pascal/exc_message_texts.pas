program ExcMessageTexts;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var x: Double;
begin
  try StrToFloat('1,5x'); except on E: Exception do WriteLn(E.ClassName); end;
  try StrToDate('99/99/99'); except on E: Exception do WriteLn(E.ClassName); end;
  try x := 0; x := 1 / x; except on E: Exception do WriteLn(E.ClassName); end;
  try x := -1; x := Sqrt(x); WriteLn(FloatToStr(x)); except on E: Exception do WriteLn(E.ClassName); end;
  try x := 0; x := Ln(x); except on E: Exception do WriteLn(E.ClassName); end;
end.
