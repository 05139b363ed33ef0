program WithObjects;
{$mode delphi}
uses Classes, SysUtils, Math, DateUtils, StrUtils;
var l: TStringList; o: TObject;
begin
  l := TStringList.Create;
  with l do
  begin
    Add('x');
    Add('y');
    WriteLn(IntToStr(Count));
  end;
  o := l;
  WriteLn(o.ClassName + ' ' + BoolToStr(o is TStringList, True) + ' ' + BoolToStr(Assigned(o), True));
  l.Free;
  o := nil;
  WriteLn(BoolToStr(Assigned(o), True));
end.
