program TypedVarsInit;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var
  Count: Integer = 5;
  Name: String = 'init';
  Rate: Double = 0.75;
begin
  WriteLn(IntToStr(Count) + ' ' + Name + ' ' + FloatToStr(Rate));
  Inc(Count);
  WriteLn(IntToStr(Count));
end.
