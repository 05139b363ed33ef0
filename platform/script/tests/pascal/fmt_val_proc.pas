program FmtValProc;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i, code: Integer; x: Double;
begin
  Val('123', i, code);
  WriteLn(IntToStr(i) + ' ' + IntToStr(code));
  Val('12x3', i, code);
  WriteLn(IntToStr(code));
  Val('-45', i, code);
  WriteLn(IntToStr(i) + ' ' + IntToStr(code));
  Val('3.75', x, code);
  WriteLn(FloatToStr(x) + ' ' + IntToStr(code));
  Val('1e2', x, code);
  WriteLn(FloatToStr(x) + ' ' + IntToStr(code));
  Val('abc', x, code);
  WriteLn(IntToStr(code));
  Val('', i, code);
  WriteLn(IntToStr(code));
  Val('$FF', i, code);
  WriteLn(IntToStr(i) + ' ' + IntToStr(code));
end.
