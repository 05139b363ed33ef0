program ArrDynamic;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var d, e: array of Integer; s: array of String;
begin
  SetLength(d, 3);
  d[0] := 10; d[1] := 20; d[2] := 30;
  WriteLn(IntToStr(Length(d)) + ' ' + IntToStr(High(d)) + ' ' + IntToStr(d[2]));
  e := d;
  e[0] := 99;
  WriteLn(IntToStr(d[0]));
  e := Copy(d);
  e[1] := 77;
  WriteLn(IntToStr(d[1]) + ' ' + IntToStr(e[1]));
  SetLength(d, 5);
  WriteLn(IntToStr(d[4]) + ' ' + IntToStr(Length(d)));
  SetLength(d, 0);
  WriteLn(IntToStr(Length(d)) + ' ' + IntToStr(High(d)));
  SetLength(s, 2);
  s[0] := 'x'; s[1] := 'y';
  WriteLn(s[0] + s[1]);
end.
