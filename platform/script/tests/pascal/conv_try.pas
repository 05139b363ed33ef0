program ConvTry;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer; x: Double; d: TDateTime;
begin
  if TryStrToInt('123', i) then WriteLn('ok ' + IntToStr(i));
  if not TryStrToInt('12a', i) then WriteLn('bad ' + IntToStr(i));
  if TryStrToFloat('2.5', x) then WriteLn('ok ' + FloatToStr(x));
  if not TryStrToFloat('x', x) then WriteLn('bad float');
  WriteLn(BoolToStr(StrToBoolDef('yes', False), True) + ' ' + BoolToStr(StrToBoolDef('true', False), True) + ' ' + BoolToStr(StrToBoolDef('maybe', True), True));
  if TryStrToDate('1-2-2020', d) then WriteLn(FormatDateTime('yyyy-mm-dd', d));
  if not TryStrToDate('1-13-2020', d) then WriteLn('bad date');
  WriteLn(IntToStr(StrToInt64Def('x', 5)));
end.
